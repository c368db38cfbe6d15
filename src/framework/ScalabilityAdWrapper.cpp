/*
 * Brings up the ad, attribution and install-tracking SDKs and connects their events. Update calls
 * Start, which does its work once: it loads the keys, subscribes to the ad network, then starts
 * each SDK. Later updates wait for the ad network to be ready and then create the banner. Revenue
 * events are passed on to attribution as they arrive, and Unsubscribe removes the listeners on
 * destruction, because they hold a pointer to this component.
 */
#include "framework/ScalabilityAdWrapper.h"

#include "framework/HiddenCommand.h"
#include "platform/core/Log.h"
#include "platform/services/AttributionTracker.h"
#include "platform/services/InstallTracker.h"

namespace vantu {
using platform::AdNetwork;
using platform::Log;

// Only the configured fields are copied. The copy has no keys or listener ids and counts as not
// started, so it runs its own Start and can't remove the listeners of the original.
ScalabilityAdWrapper::ScalabilityAdWrapper(const ScalabilityAdWrapper& o)
    : platform::ComponentT<ScalabilityAdWrapper>(o),
      hiddenCommand(o.hiddenCommand),
      bannerEnabled(o.bannerEnabled) {}

ScalabilityAdWrapper::~ScalabilityAdWrapper() { Unsubscribe(); }

void ScalabilityAdWrapper::Reflect(platform::FieldVisitor& v) {
    v("hiddenCommand", hiddenCommand);
    v("bannerEnabled", bannerEnabled);
}

void ScalabilityAdWrapper::OnDestroy() { Unsubscribe(); }

void ScalabilityAdWrapper::Unsubscribe() {
    AdNetwork& sdk = AdNetwork::Get();
    // An id of 0 means not subscribed. Clearing the ids afterwards lets OnDestroy and the
    // destructor both call this without removing anything twice.
    if (_initId) sdk.onSdkInitialized.RemoveListener(_initId);
    if (_revenueIds[0]) sdk.onInterstitialRevenuePaid.RemoveListener(_revenueIds[0]);
    if (_revenueIds[1]) sdk.onRewardedRevenuePaid.RemoveListener(_revenueIds[1]);
    if (_revenueIds[2]) sdk.onBannerRevenuePaid.RemoveListener(_revenueIds[2]);
    _initId = 0;
    _revenueIds[0] = _revenueIds[1] = _revenueIds[2] = 0;
}

void ScalabilityAdWrapper::Start() {
    if (_started) return;
    // Set before the work, so the call from each Update returns at once from here on, even if a
    // key turned out to be missing.
    _started = true;
    if (hiddenCommand)
        hiddenCommand->onMatch = [this] {
            if (mediationSdkInitComplete) AdNetwork::Get().ShowMediationDebugger();
        };
    _adKeys = AdKeys::Instantiate();
    AdNetwork& sdk = AdNetwork::Get();
    const std::string mediationKey = _adKeys->MediationSdkKey().value_or("");
    if (mediationKey.empty()) {
        // Set without a key as well, so that nothing waits for an initialization that will not
        // come. True therefore means the wait is over, not that the SDK can be used.
        mediationSdkInitComplete = true;
        Log::Error("ScalabilityAdWrapper: no mediation SDK key; initialization is skipped");
    } else {
        mediationSdkInitComplete = false;
        // Listeners are added before InitializeSdk, so an event raised during that call is not
        // missed.
        _initId = sdk.onSdkInitialized.AddListener(
            [this](const AdNetwork::SdkConfiguration& c) { OnMediationSdkInitialized(c); });
        // One handler serves all three ad formats; the ad unit id it receives tells them apart.
        auto revenue = [this](const std::string& id, const AdNetwork::AdInfo& info) {
            OnRevenuePaid(id, info);
        };
        _revenueIds[0] = sdk.onInterstitialRevenuePaid.AddListener(revenue);
        _revenueIds[1] = sdk.onRewardedRevenuePaid.AddListener(revenue);
        _revenueIds[2] = sdk.onBannerRevenuePaid.AddListener(revenue);
        sdk.SetSdkKey(mediationKey);
        sdk.InitializeSdk();
    }
    // With no banner unit there is nothing to create, and marking it done makes Update return
    // early.
    if (_adKeys->BannerAdUnitId().value_or("").empty()) bannerInitComplete = true;
    platform::AttributionTracker::Start(_adKeys->AttributionAppToken().value_or(""), "production");
    const std::string trackerKey = _adKeys->InstallTrackerApiKey().value_or("");
    if (trackerKey.empty()) {
        Log::Error("ScalabilityAdWrapper: no install-tracking key; initialization is skipped");
        // Skips install tracking alone, because that is the last step; anything added below would
        // be skipped with it.
        return;
    }
    auto& tracker = platform::InstallTracker::Instance(trackerKey);
    tracker.RegisterAppForAdNetworkAttribution();
    tracker.Connect();
}

void ScalabilityAdWrapper::Update() {
    // Guarantees that the keys exist before the banner code below reads them.
    Start();
    AdNetwork& sdk = AdNetwork::Get();
    // Checked again each frame until the banner is made, so bannerEnabled can be switched on late.
    // Clearing it after that does not hide the banner.
    if (!bannerEnabled || bannerInitComplete || !sdk.IsInitialized()) return;
    bannerInitComplete = true;
    const std::string id = _adKeys->BannerAdUnitId().value_or("");
    sdk.CreateBanner(id, AdNetwork::BannerPosition::BottomCenter);
    sdk.SetBannerBackgroundColor(id, {1, 1, 1, 0.8f});
    sdk.ShowBanner(id);
}

void ScalabilityAdWrapper::OnMediationSdkInitialized(const AdNetwork::SdkConfiguration&) {
    platform::AttributionTracker::CheckForNewAttStatus();
    mediationSdkInitComplete = true;
}

void ScalabilityAdWrapper::OnRevenuePaid(const std::string& adUnitId,
                                         const AdNetwork::AdInfo& info) {
    platform::AttributionTracker::AdRevenue r;
    r.source = platform::AttributionTracker::SourceMediation;
    r.revenue = info.revenue;
    // The currency is fixed and the amount is passed on without conversion.
    r.currency = "USD";
    r.network = info.networkName;
    r.adUnit = adUnitId;
    r.placement = info.placement;
    platform::AttributionTracker::TrackAdRevenue(r);
}

}  // namespace vantu
