#pragma once
// Stand-in for the ad-mediation SDK. It initialises after a delay, loads interstitial and
// rewarded ads after a latency (fill rate and failures from the settings), shows a
// full-screen placeholder ad with a countdown and a close button, reports displayed,
// hidden and revenue in that order, draws the banner strip (paying its revenue once it has
// loaded) and lists its units in the mediation debugger. Callbacks come on the main thread from the sequence runner.
#include <map>
#include <string>

#include "platform/core/Math.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class GameObject;

class AdNetwork {
public:
    enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
    enum class BannerPosition { BottomCenter, TopCenter };
    enum class AdKind { Interstitial, Rewarded, Banner };

    struct SdkConfiguration {
        std::string countryCode;
        ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    };
    struct AdInfo {
        std::string adUnitId, networkName, placement;
        double revenue = 0;
    };
    struct ErrorInfo {
        int code = 0;
        std::string message;
    };

    using AdEvent = UiEvent<const std::string&, const AdInfo&>;
    using ErrorEvent = UiEvent<const std::string&, const ErrorInfo&>;

    static AdNetwork& Get();
    // Forgets every ad, callback and screen (tests, a fresh start).
    static void Reset();

    void SetSdkKey(const std::string& key) { _sdkKey = key; }
    void InitializeSdk();
    bool IsInitialized() const { return _initialized; }
    SdkConfiguration GetSdkConfiguration() const;
    bool HasUserConsent() const;
    void SetHasUserConsent(bool consent);
    static const char* ConsentDialogStateName(ConsentDialogState s);

    void LoadInterstitial(const std::string& adUnitId);
    bool IsInterstitialReady(const std::string& adUnitId) const;
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement = "",
                          const std::string& customData = "");
    void LoadRewardedAd(const std::string& adUnitId);
    bool IsRewardedAdReady(const std::string& adUnitId) const;
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = "",
                        const std::string& customData = "");

    void CreateBanner(const std::string& adUnitId, BannerPosition position);
    void SetBannerBackgroundColor(const std::string& adUnitId, Color color);
    void ShowBanner(const std::string& adUnitId);
    void HideBanner(const std::string& adUnitId);
    GameObject* banner() const;
    void ShowMediationDebugger();
    GameObject* mediationDebugger() const;
    GameObject* showingAd() const;
    // Closes the placeholder as its close button would.
    void CloseShowingAd();

    UiEvent<const SdkConfiguration&> onSdkInitialized;
    AdEvent onInterstitialDisplayed, onInterstitialHidden, onInterstitialRevenuePaid;
    ErrorEvent onInterstitialLoadFailed;
    UiEvent<const ErrorInfo&, const AdInfo&> onInterstitialDisplayFailed;
    AdEvent onRewardedDisplayed, onRewardedHidden, onRewardedRevenuePaid, onRewardedReceivedReward;
    ErrorEvent onRewardedLoadFailed;
    UiEvent<const ErrorInfo&, const AdInfo&> onRewardedDisplayFailed;
    AdEvent onBannerRevenuePaid;

    // Load states for the debugger and tests.
    enum class UnitState { None, Loading, Ready, Failed, Showing };
    UnitState StateOf(const std::string& adUnitId) const;
    int loadRequests() const { return _loadRequests; }

private:
    struct Unit {
        AdKind kind = AdKind::Interstitial;
        UnitState state = UnitState::None;
        unsigned generation = 0;
    };
    void Load(const std::string& adUnitId, AdKind kind);
    void FinishLoad(const std::string& adUnitId, unsigned generation);
    void Show(const std::string& adUnitId, AdKind kind, const std::string& placement);
    void OnPlaceholderClosed();

    std::string _sdkKey;
    bool _initializing = false, _initialized = false;
    bool _consentGiven = false, _consentSet = false;
    unsigned _epoch = 0;
    int _loadRequests = 0, _failuresLeft = -1;
    std::map<std::string, Unit> _units;
    int _showing = 0, _banner = 0, _debugger = 0;  // object ids
    std::string _showingUnit, _showingPlacement;
    AdKind _showingKind = AdKind::Interstitial;
    std::string _bannerUnit;
    unsigned _bannerShow = 0;  // counts shows and hides: a late payment of an old show is dropped
    Color _bannerColor{1, 1, 1, 1};
};

}  // namespace platform
