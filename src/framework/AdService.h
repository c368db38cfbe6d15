/*
 * Packs the load state of each ad into one float, which the kIdle, kReady and kMarker bounds split
 * into ranges and the small predicates read back. The owner runs CoStart once, keeps calling
 * ManualUpdate to move the timers on, and starts a show sequence when it wants an ad. After that
 * sequence has ended, LastAdShown and LastRewardedReceived give its result until a later show
 * resets them.
 */
#pragma once
// Keeps an interstitial and a rewarded ad loaded, shows them as sequences the caller waits
// on, retries failed loads with a growing delay, offers an emergency button when an ad
// does not report its end, reports revenue, and tells whether the user is in China.
#include <cfloat>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/AdKeys.h"
#include "platform/core/Component.h"
#include "platform/sequence/CoSequence.h"

namespace platform {
class Button;
}

namespace vantu {

class AnalyticsWrapper;
class SystemService;

class AdService : public platform::ComponentT<AdService> {
public:
    static constexpr const char* kTypeName = "AdService";
    // kReady and kIdle lie far outside the kMarker bounds, so they cannot be mistaken for a
    // countdown, which does not exceed 64 seconds.
    static constexpr float kReady = FLT_MAX;
    static constexpr float kIdle = -FLT_MAX;
    static constexpr float kMarker = 1e10f;

    AdService() = default;
    AdService(const AdService& o);
    ~AdService() override;

    float emergencyNextButtonWaitTime = 5;
    float checkLoadStateInterval = 1;
    platform::Button* emergencyNextButton = nullptr;

    bool Playing() const { return _playing; }
    bool LastAdShown() const { return _lastAdShown; }
    bool LastRewardedReceived() const { return _lastRewardedReceived; }
    bool IsInChina() const { return _isInChina; }
    bool NeedGdprDialog() const { return _needGdprDialog; }
    bool InterstitialReady() const { return _interstitialLoadTimer > kMarker; }
    bool RewardedReady() const { return _rewardedLoadTimer > kMarker; }

    platform::CoSequence CoStart(SystemService* systemService, AnalyticsWrapper* analytics);
    // Counts down by the frame's delta time, so it should run once per frame.
    void ManualUpdate();
    platform::CoSequence CoShowInterstitial(std::string adType);
    platform::CoSequence CoShowRewarded();
    void LoadRewarded();
    // Only notes the wish; ManualUpdate does the hiding once a banner id is known.
    void HideBanner() { _bannerDisableRequested = true; }
    void ShowMediationDebugger();
    // Has to be set before each show that needs it, because CoWaitForAd clears it when the wait
    // ends.
    void SetOnDisplayed(std::function<void()> callback) { _onDisplayed = std::move(callback); }
    void TryUpdateConversionValue(int interstitialCount, int rewardedCount,
                                  const std::string& firstOpenTimeStr);
    static int CalcConversionValue(int interstitialCount, int rewardedCount);
    bool IsInterstitialQueued() const { return Queued(_interstitialLoadTimer); }
    bool IsRewardedQueued() const { return Queued(_rewardedLoadTimer); }
    bool IsInterstitialLoading() const { return Loading(_interstitialLoadTimer); }
    bool IsRewardedLoading() const { return Loading(_rewardedLoadTimer); }
    void OnInterstitialEnd();
    void OnRewardedEnd();
    void OnClickEmergencyNextButton();
    void EnableSocialAdvertiserTracking();

    void Reflect(platform::FieldVisitor& v) override;
    void OnDestroy() override;

    // Inspection for the debugger and tests.
    float interstitialLoadTimer() const { return _interstitialLoadTimer; }
    float rewardedLoadTimer() const { return _rewardedLoadTimer; }
    int interstitialLoadFailCount() const { return _interstitialLoadFailCount; }
    int rewardedLoadFailCount() const { return _rewardedLoadFailCount; }
    const AdKeys* adKeys() const { return _adKeys.get(); }
    // Sets the country flag as step 8 of the start does.
    void ApplyCountryCode(const std::string& countryCode);

private:
    // Covers both the countdown and the load in flight: 2 and 0 are queued, kReady and kIdle are
    // not.
    static bool Queued(float t) { return t > -kMarker && t < kMarker; }
    // Zero or slightly below means in flight: 0 is loading, while 0.001 is still counting down.
    static bool Loading(float t) { return t > -kMarker && t <= 0; }
    std::string InterstitialId() const;
    std::string RewardedId() const;
    std::string BannerId() const;
    void StartInterstitialLoad();
    void StartRewardedLoad();
    void OnLoadFailed(bool rewarded);
    void OnRevenuePaid(const std::string& placement, double revenue);
    void RegisterCallbacks();
    void UnregisterCallbacks();
    platform::CoSequence CoWaitForAd();
    void SetEmergencyVisible(bool visible);

    SystemService* _systemService = nullptr;
    AnalyticsWrapper* _analytics = nullptr;
    // Null until CoStart has seen the ad network initialized.
    std::unique_ptr<AdKeys> _adKeys;
    int _interstitialLoadFailCount = 0, _rewardedLoadFailCount = 0;
    float _interstitialLoadTimer = kIdle, _rewardedLoadTimer = kIdle;
    float _loadStateCheckTimer = 0;
    bool _bannerDisableRequested = false;
    std::function<void()> _onDisplayed;
    // The wait loop watches _playing alone, so whatever ends an ad has to clear it.
    bool _playing = false, _lastAdShown = false, _lastRewardedReceived = false;
    bool _isInChina = false, _needGdprDialog = false;
    std::vector<std::function<void()>> _unsubscribe;
    // Listeners hold this flag weakly, so they can tell whether the service still exists without
    // keeping anything alive.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vantu
