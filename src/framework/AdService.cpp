/*
 * Drives ad loading and showing through one float timer per ad kind, whose value says whether a
 * load is idle, counting down, in flight or ready. CoStart waits for the ad network, creates the
 * keys and subscribes to its events; ManualUpdate, which does nothing before the keys exist, then
 * counts the timers down, starts loads and polls for ready ads. A show sets _playing and waits in
 * CoWaitForAd until a network event, an End method or the emergency button clears it. Network
 * events also set the timers again, which leads from one show to the next load.
 */
#include "framework/AdService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include "framework/AnalyticsWrapper.h"
#include "framework/SystemService.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/InstallTracker.h"
#include "platform/services/WallClock.h"
#include "platform/ui/Button.h"

namespace vantu {
namespace {
using platform::AdNetwork;
using platform::Log;
using Param = AnalyticsWrapper::Param;

std::string Bool(bool b) { return b ? "True" : "False"; }

std::string Num(float v) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}
}  // namespace

// Copies just the three reflected settings, so a setting added to Reflect must be added here too.
// The copy gets its own _alive flag, idle timers and no subscriptions, and CoStart has to run on
// it.
AdService::AdService(const AdService& o)
    : platform::ComponentT<AdService>(o),
      emergencyNextButtonWaitTime(o.emergencyNextButtonWaitTime),
      checkLoadStateInterval(o.checkLoadStateInterval),
      emergencyNextButton(o.emergencyNextButton) {}

// The emergency button's listener is not in _unsubscribe, so clearing _alive is what stops a later
// click from reaching a destroyed service.
AdService::~AdService() {
    *_alive = false;
    UnregisterCallbacks();
}

void AdService::Reflect(platform::FieldVisitor& v) {
    v("emergencyNextButtonWaitTime", emergencyNextButtonWaitTime);
    v("checkLoadStateInterval", checkLoadStateInterval);
    v("emergencyNextButton", emergencyNextButton);
}

void AdService::OnDestroy() { UnregisterCallbacks(); }

std::string AdService::InterstitialId() const {
    return _adKeys ? _adKeys->InterstitialAdUnitId().value_or("") : "";
}
std::string AdService::RewardedId() const {
    return _adKeys ? _adKeys->RewardedAdUnitId().value_or("") : "";
}
std::string AdService::BannerId() const {
    return _adKeys ? _adKeys->BannerAdUnitId().value_or("") : "";
}

void AdService::SetEmergencyVisible(bool visible) {
    if (emergencyNextButton) emergencyNextButton->gameObject()->SetActive(visible);
}

platform::CoSequence AdService::CoStart(SystemService* systemService, AnalyticsWrapper* analytics) {
    _rewardedLoadTimer = kIdle;
    _systemService = systemService;
    _analytics = analytics;
    if (emergencyNextButton) {
        emergencyNextButton->onClick.AddListener([alive = std::weak_ptr<bool>(_alive), this] {
            if (auto a = alive.lock(); a && *a) OnClickEmergencyNextButton();
        });
    }
    SetEmergencyVisible(false);
    _loadStateCheckTimer = checkLoadStateInterval;

    while (!AdNetwork::Get().IsInitialized()) co_yield nullptr;

    EnableSocialAdvertiserTracking();
    // The keys come before RegisterCallbacks, which reads the ad unit ids from them and skips an
    // ad kind whose id is empty. Setting _adKeys also lets ManualUpdate start working.
    _adKeys = AdKeys::Instantiate();
    RegisterCallbacks();
    // Just above zero, so that ManualUpdate counts it down almost at once and starts the load;
    // zero itself would read as a load in flight. The rewarded ad waits for a LoadRewarded call
    // instead.
    if (!InterstitialId().empty()) _interstitialLoadTimer = 0.001f;

    AdNetwork& sdk = AdNetwork::Get();
    ApplyCountryCode(sdk.GetSdkConfiguration().countryCode);
    if (sdk.HasUserConsent()) {
        _needGdprDialog = false;
    } else {
        const auto state = sdk.GetSdkConfiguration().consentDialogState;
        _needGdprDialog = state == AdNetwork::ConsentDialogState::Applies;
        Log::Info(std::string("ConsentDialogState: ") + AdNetwork::ConsentDialogStateName(state));
    }
}

void AdService::ApplyCountryCode(const std::string& countryCode) {
    std::string code = countryCode;
    // Upper case comes first, then a search within the text: "cn" becomes "CN" and sets the flag,
    // "us" does not. The cast to unsigned char is needed because toupper does not accept negative
    // char values.
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    _isInChina = code.find("CN") != std::string::npos || code.find("CHN") != std::string::npos ||
                 code.find("CHINA") != std::string::npos;
    Log::Info("CountryCode: " + code + " isInChina=" + Bool(_isInChina));
}

void AdService::RegisterCallbacks() {
    // Drops the old listeners first, or a second registration would handle each event twice.
    UnregisterCallbacks();
    AdNetwork& sdk = AdNetwork::Get();
    std::weak_ptr<bool> alive = _alive;
    auto guard = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    // Pairs each subscription with the call that removes it. The event is held by reference, so
    // the ad network object must outlive this list.
    auto track = [this](auto& event, auto listener) {
        const int id = event.AddListener(std::move(listener));
        _unsubscribe.push_back([&event, id] { event.RemoveListener(id); });
    };
    const std::string banner = BannerId(), inter = InterstitialId(), rewarded = RewardedId();
    using Info = AdNetwork::AdInfo;
    using Err = AdNetwork::ErrorInfo;
    if (!banner.empty())
        track(sdk.onBannerRevenuePaid, [this, guard, banner](const std::string& id, const Info& i) {
            if (guard() && id == banner) OnRevenuePaid("banner", i.revenue);
        });
    if (!inter.empty()) {
        track(sdk.onInterstitialDisplayed,
              [this, guard, inter](const std::string& id, const Info&) {
                  if (guard() && id == inter && _onDisplayed) _onDisplayed();
              });
        track(sdk.onInterstitialDisplayFailed, [this, guard, inter](const Err& e, const Info& i) {
            if (!guard() || i.adUnitId != inter) return;
            Log::Warning("Interstitial display failed: " + e.message);
            if (_analytics)
                _analytics->AddErrorEvent(std::string("AddService.InterstitialDisplayFailed"));
            // Ends CoWaitForAd with _lastAdShown still false, which tells the caller that no ad
            // was shown; the short timer plans the next load.
            _playing = false;
            _interstitialLoadTimer = 0.001f;
        });
        track(sdk.onInterstitialHidden, [this, guard, inter](const std::string& id, const Info&) {
            if (!guard() || id != inter) return;
            if (!_playing) {
                // The wait already ended (emergency button): only plan the reload.
                Log::Warning("Interstitial hidden after the wait ended");
                _interstitialLoadTimer = 0.001f;
                return;
            }
            _playing = false;
            _lastAdShown = true;
            _interstitialLoadTimer = 0.001f;
        });
        track(sdk.onInterstitialRevenuePaid,
              [this, guard, inter](const std::string& id, const Info& i) {
                  if (guard() && id == inter) OnRevenuePaid("interstitial", i.revenue);
              });
        track(sdk.onInterstitialLoadFailed,
              [this, guard, inter](const std::string& id, const Err&) {
                  if (guard() && id == inter) OnLoadFailed(false);
              });
    }
    if (!rewarded.empty()) {
        track(sdk.onRewardedDisplayed, [this, guard, rewarded](const std::string& id, const Info&) {
            if (guard() && id == rewarded && _onDisplayed) _onDisplayed();
        });
        track(sdk.onRewardedDisplayFailed, [this, guard, rewarded](const Err& e, const Info& i) {
            if (!guard() || i.adUnitId != rewarded) return;
            Log::Warning("Rewarded display failed: " + e.message);
            if (_analytics)
                _analytics->AddErrorEvent(std::string("AddService.RewardedDisplayFailed"));
            _playing = false;
            // The timer must be idle first, because LoadRewarded does nothing while it still says
            // ready. After a received reward it stays idle until LoadRewarded is called.
            _rewardedLoadTimer = kIdle;
            if (!_lastRewardedReceived) LoadRewarded();
        });
        track(sdk.onRewardedHidden, [this, guard, rewarded](const std::string& id, const Info&) {
            if (!guard() || id != rewarded) return;
            // Read before _playing is cleared, since only a hide during the wait may set
            // _lastAdShown.
            const bool waited = _playing;
            if (!waited) Log::Warning("Rewarded hidden after the wait ended");
            _playing = false;
            _rewardedLoadTimer = kIdle;
            if (!_lastRewardedReceived) LoadRewarded();
            if (waited) _lastAdShown = true;
        });
        track(sdk.onRewardedReceivedReward,
              [this, guard, rewarded](const std::string& id, const Info&) {
                  if (guard() && id == rewarded) _lastRewardedReceived = true;
              });
        track(sdk.onRewardedRevenuePaid,
              [this, guard, rewarded](const std::string& id, const Info& i) {
                  if (guard() && id == rewarded) OnRevenuePaid("rewarded", i.revenue);
              });
        track(sdk.onRewardedLoadFailed, [this, guard, rewarded](const std::string& id, const Err&) {
            if (guard() && id == rewarded) OnLoadFailed(true);
        });
    }
}

// Runs from OnDestroy, from the destructor and before a new registration. The list is emptied, so
// a second run does not remove a listener twice.
void AdService::UnregisterCallbacks() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

// The rewarded ad goes first: while its timer is counting down or its load is in flight, the
// interstitial countdown stands still.
void AdService::ManualUpdate() {
    if (!_adKeys) return;
    const float dt = platform::Time::unscaledDeltaTime();
    if (IsRewardedQueued()) {
        if (_rewardedLoadTimer > 0) {
            _rewardedLoadTimer -= dt;
            if (_rewardedLoadTimer <= 0) StartRewardedLoad();
        }
    } else if (_interstitialLoadTimer > 0 && _interstitialLoadTimer < kMarker) {
        _interstitialLoadTimer -= dt;
        if (_interstitialLoadTimer <= 0) StartInterstitialLoad();
    }

    // Readiness is polled at checkLoadStateInterval, not taken from a load event. Only a load in
    // flight is looked at, so a countdown or an ad already marked ready is left alone. A ready ad
    // resets its fail count, so the next failure waits 2 seconds again.
    _loadStateCheckTimer -= dt;
    if (_loadStateCheckTimer <= 0) {
        AdNetwork& sdk = AdNetwork::Get();
        if (IsRewardedLoading() && !RewardedId().empty() && sdk.IsRewardedAdReady(RewardedId())) {
            _rewardedLoadFailCount = 0;
            _rewardedLoadTimer = kReady;
        }
        if (IsInterstitialLoading() && !InterstitialId().empty() &&
            sdk.IsInterstitialReady(InterstitialId())) {
            _interstitialLoadFailCount = 0;
            _interstitialLoadTimer = kReady;
        }
        _loadStateCheckTimer = checkLoadStateInterval;
    }

    // The request stays pending until there is a banner id, so HideBanner may be called before the
    // keys exist.
    if (_bannerDisableRequested && !BannerId().empty()) {
        AdNetwork::Get().HideBanner(BannerId());
        _bannerDisableRequested = false;
    }
}

void AdService::StartInterstitialLoad() {
    // Offline, the count goes back to zero before OnLoadFailed raises it, so each retry comes
    // after 2 seconds and the delay does not grow.
    if (!platform::DeviceInfo::IsReachable()) {
        _interstitialLoadFailCount = 0;
        OnLoadFailed(false);
        return;
    }
    _interstitialLoadTimer = 0;
    Log::Info("LoadInterstitial");
    AdNetwork::Get().LoadInterstitial(InterstitialId());
}

void AdService::StartRewardedLoad() {
    if (!platform::DeviceInfo::IsReachable()) {
        _rewardedLoadFailCount = 0;
        OnLoadFailed(true);
        return;
    }
    _rewardedLoadTimer = 0;
    Log::Info("LoadRewarded");
    AdNetwork::Get().LoadRewardedAd(RewardedId());
}

void AdService::OnLoadFailed(bool rewarded) {
    int& n = rewarded ? _rewardedLoadFailCount : _interstitialLoadFailCount;
    ++n;
    // The delay doubles with each failure in a row and stops at 64 seconds: a count of 1 gives 2,
    // 2 gives 4, 3 gives 8, and from 6 on it is 64. Being positive, it moves the timer from
    // loading back to counting down.
    const float delay = std::ldexp(1.0f, std::min(n, 6));
    (rewarded ? _rewardedLoadTimer : _interstitialLoadTimer) = delay;
    Log::Info(std::string(rewarded ? "Rewarded Load Failed: " : "Interstitial Load Failed: ") +
              std::to_string(n) + " t=" + Num(delay));
}

// Does nothing for an ad that is ready or loading. A retry that is still counting down is cut
// short, so the next load starts almost at once.
void AdService::LoadRewarded() {
    Log::Info("LoadRewarded: " + Bool(IsRewardedLoading()) + " " + Bool(RewardedReady()) +
              " T=" + Num(_rewardedLoadTimer));
    if (!RewardedReady() && !IsRewardedLoading()) _rewardedLoadTimer = 0.001f;
}

// Waits as long as _playing holds, with no time limit of its own. The emergency button, shown
// after emergencyNextButtonWaitTime seconds, is the way out if no end event comes.
platform::CoSequence AdService::CoWaitForAd() {
    float clock = 0;
    while (_playing) {
        clock += platform::Time::unscaledDeltaTime();
        if (clock >= emergencyNextButtonWaitTime) SetEmergencyVisible(true);
        co_yield nullptr;
    }
    // Cleared here so the callback serves one show and does not fire for the next.
    _onDisplayed = nullptr;
}

platform::CoSequence AdService::CoShowInterstitial(std::string adType) {
    // A second call during an ad ends at once and leaves the results of the running one untouched.
    if (_playing) co_return;
    _playing = false;
    _lastAdShown = false;
    const std::string id = InterstitialId();
    if (!id.empty() && InterstitialReady()) {
        // Set before the show call, so an end or failure reported during that call still clears
        // it.
        _playing = true;
        if (_systemService)
            _systemService->SendAnalyticsEvent("before_mediation_show_interstitial", adType);
        AdNetwork::Get().ShowInterstitial(id, adType);
        co_yield CoWaitForAd();
    } else if (!id.empty()) {
        if (_systemService) _systemService->SendAnalyticsEvent("interstitial_not_ready", adType);
    }
    SetEmergencyVisible(false);
}

platform::CoSequence AdService::CoShowRewarded() {
    if (_playing) co_return;
    _lastRewardedReceived = false;
    _playing = false;
    _lastAdShown = false;
    const std::string id = RewardedId();
    if (!id.empty() && RewardedReady()) {
        _playing = true;
        AdNetwork::Get().ShowRewardedAd(id);
        co_yield CoWaitForAd();
    }
    SetEmergencyVisible(false);
}

void AdService::ShowMediationDebugger() { AdNetwork::Get().ShowMediationDebugger(); }

void AdService::OnInterstitialEnd() {
    _playing = false;
    _interstitialLoadTimer = 0.001f;
}

void AdService::OnRewardedEnd() {
    _playing = false;
    _rewardedLoadTimer = kIdle;
    if (!_lastRewardedReceived) LoadRewarded();
}

// Ends the wait and counts the ad as shown, but leaves the load timer as it is; the reload is
// planned by the hidden event or by an End call.
void AdService::OnClickEmergencyNextButton() {
    _playing = false;
    _lastAdShown = true;
    SetEmergencyVisible(false);
}

void AdService::EnableSocialAdvertiserTracking() {
    Log::Info("EnableSocialAdvertiserTracking: advertiser tracking setting (no social SDK)");
}

void AdService::OnRevenuePaid(const std::string& placement, double revenue) {
    // Written as a negated test so that NaN is dropped along with zero and negative amounts.
    if (!(revenue > 0) || !_analytics) return;
    _analytics->AddEvent(std::optional<std::string>("qz_revenue"),
                         {Param(std::string("placement"), std::optional<std::string>(placement)),
                          Param(std::string("revenue"), revenue)});
}

// A rewarded ad weighs 1.4 and an interstitial 1: 2 interstitials and 3 rewarded ads give 6.2,
// which rounds to 6. Larger results are cut to 63, so 60 interstitials and 10 rewarded ads give 63
// instead of 74.
int AdService::CalcConversionValue(int interstitialCount, int rewardedCount) {
    const float v =
        static_cast<float>(rewardedCount) * 1.4f + static_cast<float>(interstitialCount);
    const int rounded = static_cast<int>(std::nearbyint(v));
    return std::min(rounded, 63);
}

void AdService::TryUpdateConversionValue(int interstitialCount, int rewardedCount,
                                         const std::string& firstOpenTimeStr) {
    std::unique_ptr<AdKeys> created;
    const AdKeys* keys = _adKeys.get();
    // This may run before CoStart has made the keys; then created owns a temporary set that lives
    // until the method returns.
    if (!keys) keys = (created = AdKeys::Instantiate()).get();
    const std::string key = keys->InstallTrackerApiKey().value_or("");
    if (key.empty()) return;
    auto opened = SystemService::SaveData::ParseUtc(firstOpenTimeStr);
    if (!opened) return;
    const double elapsed = platform::WallClock::Now() - static_cast<double>(*opened);
    // Updates stop 24 hours after the first open.
    if (elapsed >= 24.0 * 3600.0) return;
    const int value = CalcConversionValue(interstitialCount, rewardedCount);
    platform::InstallTracker::Instance(key).UpdateConversionValue(value);
    Log::Info("Update ConversionValue: " + std::to_string(value));
}

}  // namespace vantu
