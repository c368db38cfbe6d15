#pragma once
// The framework's platform hub: one component in front of the system record, the A/B test
// groups, analytics and ads start-up, play time and level measurement with the resolution
// adaptation, the review request, error reports, vibration and the debug menu. Each job is a
// class of its own; this keeps the operations the game calls in one place.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/AdPacing.h"
#include "framework/ErrorReports.h"
#include "framework/IVibrator.h"
#include "framework/PlayTimer.h"
#include "framework/ResolutionAdapter.h"
#include "framework/SystemAnalytics.h"
#include "framework/SystemMenus.h"
#include "framework/SystemRecord.h"
#include "framework/TestGroups.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/sequence/CoSequence.h"

namespace platform {
class KeyValueStore;
class GameObject;
}  // namespace platform

namespace vantu {

class AdService;
class AnalyticsWrapper;
class DebugMenuBase;
class FileWriter;
class FpsView;
class HiddenCommand;
class SoundManager;

class SystemService : public platform::ComponentT<SystemService>, public IVibrator {
public:
    static constexpr const char* kTypeName = "SystemService";
    static constexpr const char* kSaveDataKey = SystemRecordStore::kKey;

    // The platform layer's own record.
    using SaveData = SystemRecord;
    // One test offered to the draw.
    using AbTestEntry = vantu::AbTestEntry;
    using ResolutionSettings = vantu::ResolutionSettings;

    SystemService();
    // A copy takes the scene settings only; run-time state is made by ManualStart.
    SystemService(const SystemService& o);
    ~SystemService() override;

    float reviewRequestTimeInSeconds = 2400;
    ResolutionSettings resolutionSettings;
    HiddenCommand* hiddenCommand = nullptr;
    vantu::SoundManager* soundManager = nullptr;
    platform::GameObject* uiParent = nullptr;
    std::string debugMenuTemplate = "Vantu/Prefabs/DebugMenu";
    // Development builds name a key ("F1") that opens the debug menu as the hidden
    // command does; empty leaves only the taps.
    static inline std::string debugMenuKey;
    AdService* adService = nullptr;

    // Null uses the shared store.
    void SetStore(platform::KeyValueStore* store) { _records.SetStore(store); }

    // Loads the system record and, on the install's first start, draws the test groups
    // and calls `onTestGroupAssign`.
    void ManualStart(const std::vector<std::optional<AbTestEntry>>& abTestEntries,
                     const std::function<void()>& onTestGroupAssign);
    // Reads the record from the store; true when there was none (the first access).
    bool LoadSaveData();
    void Save();

    // Test-group values that replace the draw on a fresh install, by slot (--ab).
    static inline std::map<int, std::string> forcedTestGroups;
    // The seed of a fresh install's draw. None draws from the global generator, so a
    // seeded run repeats; the window gives each install its own so installs spread over
    // the groups.
    static inline std::optional<uint64_t> testGroupSeed;
    void InitializeAbTests(const std::vector<std::optional<AbTestEntry>>& entries);
    void InitializeAbTest(const AbTestEntry& entry);

    std::optional<std::string> GetTestGroupRawValue(int index) const;
    std::optional<std::string> GetTestGroupStringValue(
        int index, const std::string& prefix,
        const std::optional<std::string>& defaultValue = std::nullopt) const;
    bool GetTestGroupBoolValue(int index, const std::string& prefix,
                               bool defaultValue = false) const;
    int GetTestGroupIntValue(int index, const std::string& prefix, int defaultValue = 0) const;
    float GetTestGroupFloatValue(int index, const std::string& prefix,
                                 float defaultValue = 0.0f) const;
    std::optional<std::string> GetTestGroupStringValue(
        const std::optional<AbTestEntry>& entry,
        const std::optional<std::string>& defaultValue = std::nullopt) const;
    bool GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry,
                               bool defaultValue = false) const;
    int GetTestGroupIntValue(const std::optional<AbTestEntry>& entry, int defaultValue = 0) const;
    float GetTestGroupFloatValue(const std::optional<AbTestEntry>& entry,
                                 float defaultValue = 0.0f) const;

    // IVibrator.
    bool HasVibrator() const override;
    bool VibrationEnabled() const override;
    void SetEnableVibration(bool enabled) override;
    void VibrateWeak() override;
    void VibrateStrong() override;

    double TotalPlayTime() const;
    bool FirstAccess() const { return _records.firstAccess(); }

    void OnLevelStart(bool sendAnalyticsEvent = true);
    void OnLevelEnd(bool sendAnalyticsEvent = true);
    void OnLevelFail(bool sendAnalyticsEvent = true);
    void SendAnalyticsEvent(const std::optional<std::string>& eventName);
    void SendAnalyticsEvent(const std::optional<std::string>& eventName, const std::string& arg);
    platform::CoSequence CoShowInterstitial(std::string adType);
    platform::CoSequence CoShowRewarded();
    platform::CoSequence CoShowGdprDialog();
    void LoadRewarded();
    void HideBanner();
    void ShowMediationDebugger();
    bool AdPlaying() const;
    bool LastAdShown() const;
    bool LastRewardedReceived() const;
    bool InterstitialReady() const;
    bool RewardedReady() const;
    void OnInterstitialAdEnd();
    void OnRewardedAdEnd();
    vantu::SoundManager* SoundManager() const { return soundManager; }
    AnalyticsWrapper* Analytics() const { return _analytics.wrapper(); }
    IVibrator* Vibrator() { return this; }
    int ScreenWidth() const;
    int ScreenHeight() const;
    float ScreenDpi() const { return _resolution.physicalDpi() * _resolution.renderScale(); }
    float renderScale() const { return _resolution.renderScale(); }
    float physicalDpi() const { return _resolution.physicalDpi(); }
    int physicalWidth() const { return _resolution.physicalWidth(); }
    int physicalHeight() const { return _resolution.physicalHeight(); }
    void ShowDebugMenu();
    void SetEnableFpsView(bool enabled);
    DebugMenuBase* debugMenu() const { return _menus.debugMenu(); }
    FpsView* fpsView() const { return _menus.fpsView(); }
    FileWriter* fileWriter() const { return _analytics.fileWriter(); }

    // Applies a dpi and msaa to the renderer; returns the effective dpi. Throws when no
    // render preset is configured.
    float UpdateResolution(float dpi, int msaa);
    void TryChangeResolution(float avgFrameTime);
    void OnLogReceived(const std::string& logString, const std::string& stackTrace,
                       platform::LogType type);

    int UpdateOrder() const override { return 50; }
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void Reflect(platform::FieldVisitor& v) override;
    void OnDestroy() override;

    // The record, or null before it was loaded.
    SaveData* saveData() { return _records.record(); }
    const SaveData* saveData() const { return _records.record(); }

private:
    platform::CoSequence CoStart(bool firstAccess);
    void MeasureLevel(const char* logPrefix, bool sendAnalyticsEvent, bool failed);

    SystemRecordStore _records;
    TestGroups _testGroups;
    SystemAnalytics _analytics;
    ErrorReports _errorReports;
    PlayTimer _playTimer;
    ResolutionAdapter _resolution;
    SystemMenus _menus;
};

}  // namespace vantu
