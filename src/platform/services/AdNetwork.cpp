/*
 * Plays out ad loading, showing and payment with timers, settings and overlay objects.
 * Initialisation, loads and banner revenue run as real-time delays on the Sequences runner; their
 * callbacks fetch the singleton again and give up if its epoch has changed. A unit goes from None
 * to Loading and then to Ready or Failed; Show turns Ready into Showing, and closing the
 * placeholder returns it to None, so another show needs another load. Loads are refused until
 * initialisation has finished. Overlays are remembered by object id and looked up when needed.
 */
#include "platform/services/AdNetwork.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/sequence/CoSequence.h"
#include "platform/sequence/Sequences.h"
#include "platform/services/OverlayUi.h"
#include "platform/services/PlaceholderAd.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace platform {
namespace {
constexpr const char* kNetwork = "Placeholder";

// The match is exact and case-sensitive; other text, including an empty setting, gives Unknown.
AdNetwork::ConsentDialogState ParseConsentState(const std::string& s) {
    if (s == "Applies") return AdNetwork::ConsentDialogState::Applies;
    if (s == "DoesNotApply") return AdNetwork::ConsentDialogState::DoesNotApply;
    return AdNetwork::ConsentDialogState::Unknown;
}

// Real-time delay; the callbacks check the epoch so a Reset drops late answers.
CoSequence CoAfter(float seconds, std::function<void()> then) {
    // Both parameters are taken by value, so the coroutine frame owns them across the wait; a
    // reference could dangle once the caller has returned.
    co_yield SequenceWait(seconds, true);
    if (then) then();
}

// Id 0 means no object, which is the state before the first show and after a Reset.
GameObject* Live(int id) { return id ? GameObject::FindById(id) : nullptr; }

const char* StateName(AdNetwork::UnitState s) {
    switch (s) {
        case AdNetwork::UnitState::Loading:
            return "loading";
        case AdNetwork::UnitState::Ready:
            return "ready";
        case AdNetwork::UnitState::Failed:
            return "failed";
        case AdNetwork::UnitState::Showing:
            return "showing";
        default:
            return "not loaded";
    }
}
}  // namespace

AdNetwork& AdNetwork::Get() {
    static AdNetwork network;
    return network;
}

// Drops the SDK key, consent and listeners too, so SetSdkKey and the registrations must be
// repeated before InitializeSdk.
void AdNetwork::Reset() {
    AdNetwork& n = Get();
    const unsigned epoch = n._epoch + 1;
    for (int id : {n._showing, n._banner, n._debugger})
        if (GameObject* g = Live(id))
            if (g->scene()) g->scene()->Destroy(g);
    // The assignment also sets the epoch back to 0, so the advanced value is put back afterwards.
    // With epoch 3, the new state gets 4 and timers that captured 3 no longer match; left at 0, it
    // could match timers from the first epoch.
    n = AdNetwork();
    n._epoch = epoch;
}

void AdNetwork::InitializeSdk() {
    // A second call while the delay runs, or after it, does nothing, so onSdkInitialized fires
    // once per epoch.
    if (_initializing || _initialized) return;
    // Neither flag is set here, so a later call with a key can still succeed.
    if (_sdkKey.empty()) {
        Log::Error("AdNetwork: initialised without an SDK key");
        return;
    }
    _initializing = true;
    const unsigned epoch = _epoch;
    Sequences::Start(CoAfter(ServiceSettings::Get().adInitDelay, [epoch] {
        AdNetwork& n = Get();
        if (n._epoch != epoch) return;
        // Both flags change before the event, so a listener can load ads straight away.
        n._initializing = false;
        n._initialized = true;
        n.onSdkInitialized.Invoke(n.GetSdkConfiguration());
    }));
}

AdNetwork::SdkConfiguration AdNetwork::GetSdkConfiguration() const {
    const ServiceSettings& s = ServiceSettings::Get();
    return {s.adCountryCode, ParseConsentState(s.adConsentDialogState)};
}

bool AdNetwork::HasUserConsent() const {
    // An explicit answer wins even when it is false; the setting counts only until
    // SetHasUserConsent is called.
    return _consentSet ? _consentGiven : ServiceSettings::Get().adHasUserConsent;
}

void AdNetwork::SetHasUserConsent(bool consent) {
    _consentSet = true;
    _consentGiven = consent;
}

// Gives the same spellings that ParseConsentState accepts, so a state survives the trip to text
// and back.
const char* AdNetwork::ConsentDialogStateName(ConsentDialogState s) {
    switch (s) {
        case ConsentDialogState::Applies:
            return "Applies";
        case ConsentDialogState::DoesNotApply:
            return "DoesNotApply";
        default:
            return "Unknown";
    }
}

void AdNetwork::LoadInterstitial(const std::string& id) { Load(id, AdKind::Interstitial); }
void AdNetwork::LoadRewardedAd(const std::string& id) { Load(id, AdKind::Rewarded); }

bool AdNetwork::IsInterstitialReady(const std::string& id) const {
    return StateOf(id) == UnitState::Ready;
}
bool AdNetwork::IsRewardedAdReady(const std::string& id) const {
    return StateOf(id) == UnitState::Ready;
}

AdNetwork::UnitState AdNetwork::StateOf(const std::string& id) const {
    // Uses find so that asking about an unknown id adds no entry, which the mediation debugger
    // would otherwise list.
    auto it = _units.find(id);
    return it == _units.end() ? UnitState::None : it->second.state;
}

// Starts a load whose result FinishLoad decides after the latency. A refused call reports its
// failure before returning and creates no unit.
void AdNetwork::Load(const std::string& id, AdKind kind) {
    if (!_initialized || id.empty()) {
        ErrorInfo e{-1, _initialized ? "no ad unit id" : "SDK not initialised"};
        (kind == AdKind::Rewarded ? onRewardedLoadFailed : onInterstitialLoadFailed).Invoke(id, e);
        return;
    }
    Unit& u = _units[id];
    // A repeated request is dropped without a callback. None and Failed pass, so a failed unit can
    // be retried.
    if (u.state == UnitState::Loading || u.state == UnitState::Ready ||
        u.state == UnitState::Showing)
        return;
    u.kind = kind;
    u.state = UnitState::Loading;
    const unsigned generation = ++u.generation;
    ++_loadRequests;
    const unsigned epoch = _epoch;
    Sequences::Start(CoAfter(ServiceSettings::Get().adLoadLatency, [id, generation, epoch] {
        if (Get()._epoch == epoch) Get().FinishLoad(id, generation);
    }));
}

void AdNetwork::FinishLoad(const std::string& id, unsigned generation) {
    Unit& u = _units[id];
    // The answer counts only for the load that started it, and only while that load is still
    // pending.
    if (u.generation != generation || u.state != UnitState::Loading) return;
    const ServiceSettings& s = ServiceSettings::Get();
    // The negative start value means the setting hasn't been read yet. With adLoadFailures at 2,
    // the first two answers fail whatever the fill rate, and the third is left to the fill rate.
    // The count is shared by all units.
    if (_failuresLeft < 0) _failuresLeft = s.adLoadFailures;
    // At a rate of 1 or more no random number is drawn; at 0.25, a draw of 0.1 fills and 0.6 does
    // not.
    bool filled = s.adFillRate >= 1.0f || Random::Value() < s.adFillRate;
    if (_failuresLeft > 0) {
        --_failuresLeft;
        filled = false;
    }
    if (filled) {
        u.state = UnitState::Ready;
        return;
    }
    // Set before the event, so a listener that calls Load again gets past the check for pending
    // units.
    u.state = UnitState::Failed;
    ErrorInfo e{204, "No fill"};
    (u.kind == AdKind::Rewarded ? onRewardedLoadFailed : onInterstitialLoadFailed).Invoke(id, e);
}

void AdNetwork::ShowInterstitial(const std::string& id, const std::string& placement,
                                 const std::string&) {
    Show(id, AdKind::Interstitial, placement);
}
void AdNetwork::ShowRewardedAd(const std::string& id, const std::string& placement,
                               const std::string&) {
    Show(id, AdKind::Rewarded, placement);
}

void AdNetwork::Show(const std::string& id, AdKind kind, const std::string& placement) {
    AdInfo info{id, kNetwork, placement, 0};
    auto& failed = kind == AdKind::Rewarded ? onRewardedDisplayFailed : onInterstitialDisplayFailed;
    // A refusal leaves the unit as it was, so a Ready ad can still be shown later. If both reasons
    // apply, the message names the ad already showing.
    if (StateOf(id) != UnitState::Ready || Live(_showing)) {
        failed.Invoke(ErrorInfo{-23, Live(_showing) ? "another ad is showing" : "ad not ready"},
                      info);
        return;
    }
    const ServiceSettings& s = ServiceSettings::Get();
    PlaceholderAd* ad =
        PlaceholderAd::Create(s.adCountdown, s.adAutoClose, [] { Get().OnPlaceholderClosed(); });
    // The unit is still Ready here, because its state changes only once the placeholder exists.
    if (!ad) {
        failed.Invoke(ErrorInfo{-1, "no scene to show the ad in"}, info);
        return;
    }
    _units[id].state = UnitState::Showing;
    // The close callback takes no arguments, so what it must report is stored here, before the
    // displayed event.
    _showing = ad->gameObject()->id();
    _showingUnit = id;
    _showingKind = kind;
    _showingPlacement = placement;
    (kind == AdKind::Rewarded ? onRewardedDisplayed : onInterstitialDisplayed).Invoke(id, info);
}

GameObject* AdNetwork::showingAd() const { return Live(_showing); }

void AdNetwork::CloseShowingAd() {
    if (GameObject* g = Live(_showing))
        if (auto* ad = g->GetComponent<PlaceholderAd>()) ad->Close();
}

// Unit and kind are copied first, because a listener may show another ad and overwrite the
// _showing fields. For the same reason _showing is cleared and the unit set to None before any
// event: a listener can then load or show the next ad.
void AdNetwork::OnPlaceholderClosed() {
    const std::string id = _showingUnit;
    const AdKind kind = _showingKind;
    _showing = 0;
    _units[id].state = UnitState::None;
    const ServiceSettings& s = ServiceSettings::Get();
    AdInfo info{id, kNetwork, _showingPlacement, s.adRevenue};
    if (kind == AdKind::Rewarded) {
        // The reward comes before hidden, and revenue comes last. With adReportsHidden off, the
        // hidden event is skipped but the others still fire.
        onRewardedReceivedReward.Invoke(id, info);
        if (s.adReportsHidden) onRewardedHidden.Invoke(id, info);
        onRewardedRevenuePaid.Invoke(id, info);
    } else {
        if (s.adReportsHidden) onInterstitialHidden.Invoke(id, info);
        onInterstitialRevenuePaid.Invoke(id, info);
    }
}

void AdNetwork::CreateBanner(const std::string& id, BannerPosition position) {
    // One banner exists at a time: while it lives, a second call is ignored, even for another
    // unit.
    if (id.empty() || Live(_banner)) return;
    GameObject* root = OverlayUi::Canvas("Banner", 900);
    if (!root) return;
    // At the bottom the strip covers 0 to 0.08 of the canvas height, at the top 0.92 to 1. The
    // edge lies on the side facing the scene: 0.96 to 1 of the strip, or 0 to 0.04.
    const bool bottom = position == BannerPosition::BottomCenter;
    // A phone banner is 50 points tall, a little under 8 % of the reference height.
    Image* strip = OverlayUi::Panel(root, "Strip", {0, bottom ? 0.0f : 0.92f},
                                    {1, bottom ? 0.08f : 1.0f}, _bannerColor);
    strip->raycastTarget = false;
    // A thin edge keeps the light strip apart from a light scene behind it.
    OverlayUi::Panel(strip->gameObject(), "Edge", {0, bottom ? 0.96f : 0.0f},
                     {1, bottom ? 1.0f : 0.04f}, {0.55f, 0.55f, 0.55f, 0.9f})
        ->raycastTarget = false;
    OverlayUi::Text(strip->gameObject(), "Text", {0, 0}, {1, 1}, "Ad", 40, {0.3f, 0.3f, 0.3f, 1});
    // Starts hidden, because ShowBanner ignores a banner that is already active and would then
    // start no payment.
    root->SetActive(false);
    _banner = root->id();
    _bannerUnit = id;
}

void AdNetwork::SetBannerBackgroundColor(const std::string& id, Color color) {
    // Must follow CreateBanner, which sets _bannerUnit. The colour is also kept for a banner
    // created later.
    if (id != _bannerUnit) return;
    _bannerColor = color;
    if (GameObject* g = Live(_banner))
        if (auto* image = g->Find("Strip")->GetComponent<Image>()) image->color = color;
}

void AdNetwork::ShowBanner(const std::string& id) {
    GameObject* g = Live(_banner);
    // Showing a visible banner again is ignored, so it can't earn twice.
    if (!g || id != _bannerUnit || g->activeSelf()) return;
    g->SetActive(true);
    // Revenue comes once the banner has loaded and is seen, as a network reports it: the
    // app's listeners are registered by then, though it is shown as soon as it starts.
    const unsigned show = ++_bannerShow, epoch = _epoch;
    Sequences::Start(CoAfter(ServiceSettings::Get().adLoadLatency, [id, show, epoch] {
        AdNetwork& n = Get();
        GameObject* banner = Live(n._banner);
        if (n._epoch != epoch || n._bannerShow != show || !banner || !banner->activeSelf())
            return;
        // A banner pays a tenth of the full ad's revenue: a setting of 0.05 gives 0.005.
        n.onBannerRevenuePaid.Invoke(
            id, AdInfo{id, kNetwork, "banner", ServiceSettings::Get().adRevenue / 10});
    }));
}

void AdNetwork::HideBanner(const std::string& id) {
    if (GameObject* g = Live(_banner); g && id == _bannerUnit) {
        g->SetActive(false);
        ++_bannerShow;  // a banner hidden before it loaded earns nothing
    }
}

GameObject* AdNetwork::banner() const { return Live(_banner); }
GameObject* AdNetwork::mediationDebugger() const { return Live(_debugger); }

void AdNetwork::ShowMediationDebugger() {
    // The old panel goes first, since the text is a snapshot built once; calling again is how it
    // gets refreshed.
    if (GameObject* old = Live(_debugger))
        if (old->scene()) old->scene()->DestroyImmediate(old);
    GameObject* root = OverlayUi::Canvas("MediationDebugger", 1100);
    if (!root) return;
    OverlayUi::Panel(root, "Background", {0.05f, 0.1f}, {0.95f, 0.9f}, {0, 0, 0, 0.85f});
    std::ostringstream text;
    text << "Mediation debugger\nSDK: " << (_initialized ? "initialised" : "not initialised")
         << "\n";
    if (_units.empty()) text << "no ad units loaded\n";
    // The map is sorted by id, so units are listed in that order, as in "rewarded abc: ready".
    for (const auto& [id, unit] : _units)
        text << (unit.kind == AdKind::Rewarded ? "rewarded " : "interstitial ") << id << ": "
             << StateName(unit.state) << "\n";
    if (!_bannerUnit.empty()) text << "banner " << _bannerUnit << "\n";
    OverlayUi::Text(root, "Units", {0.1f, 0.25f}, {0.9f, 0.85f}, text.str(), 44);
    Button* close = OverlayUi::TextButton(root, "Close", {0.35f, 0.13f}, {0.65f, 0.2f}, "Close", 48,
                                          {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1});
    const int id = root->id();
    // Captures the id, not the pointer, so the click looks the panel up afresh.
    close->onClick.AddListener([id] {
        if (GameObject* g = Live(id))
            if (g->scene()) g->scene()->Destroy(g);
    });
    _debugger = id;
}

}  // namespace platform
