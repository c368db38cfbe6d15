#pragma once
// The framework's platform hub: the system record (kept as JSON in the key-value store),
// the A/B test draw and its readers, the start of analytics and ads, play time, level
// measurement with the resolution adaptation, the review request, error reports,
// vibration and the debug menu.
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/IVibrator.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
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
    static constexpr const char* kSaveDataKey = "Vantu.HyperCasual.SystemService.SaveData";

    // The platform layer's own record.
    class SaveData {
    public:
        explicit SaveData(float defaultDpi = 250.0f);
        // Repairs values an older build may have left at 0.
        void Verify(float defaultDpi);

        nlohmann::ordered_json ToJson() const;
        // False when `j` is not an object.
        bool FromJson(const nlohmann::json& j);
        std::string ToJsonText() const;  // compact

        // UTC date-time text of firstOpenTime ("2024-05-01T12:34:56Z") and its reader.
        static std::string FormatUtc(std::time_t t);
        static std::optional<std::time_t> ParseUtc(const std::string& text);

        double totalPlayTime = 0.0;
        bool vibrationEnabled = true;
        bool soundEnabled = true;
        bool testGroupAssigned = false;
        bool reviewRequested = false;
        std::optional<std::vector<std::string>> testGroupValues;
        float urpDpi = 250.0f;
        int32_t msaa = 1;
        int32_t interstitialCount = 0;
        int32_t rewardedCount = 0;
        int32_t bannerCount = 0;
        std::string firstOpenTime;
    };

    // One test offered to the draw.
    class AbTestEntry {
    public:
        AbTestEntry(int index, std::string prefix, std::vector<std::string> values)
            : index(index), prefix(std::move(prefix)), values(std::move(values)) {}
        static AbTestEntry CreateBool(int index, const std::string& prefix) {
            return AbTestEntry(index, prefix, {"on", "off"});
        }
        int index;
        std::string prefix;
        std::vector<std::string> values;
    };

    struct ResolutionSettings {
        // Names of the renderer's presets, in order.
        std::vector<std::string> urpAssets{"Low", "Medium", "High"};
        float defaultUrpDpi = 250.0f;
        int minVmin = 480;
    };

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
    void SetStore(platform::KeyValueStore* store) { _store = store; }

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
    bool FirstAccess() const { return _firstAccess; }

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
    AnalyticsWrapper* Analytics() const { return _analytics.get(); }
    IVibrator* Vibrator() { return this; }
    int ScreenWidth() const;
    int ScreenHeight() const;
    float ScreenDpi() const { return _physicalDpi * _renderScale; }
    float renderScale() const { return _renderScale; }
    float physicalDpi() const { return _physicalDpi; }
    int physicalWidth() const { return _physicalWidth; }
    int physicalHeight() const { return _physicalHeight; }
    void ShowDebugMenu();
    void SetEnableFpsView(bool enabled);
    DebugMenuBase* debugMenu() const { return _debugMenu; }
    FpsView* fpsView() const { return _fpsView; }
    FileWriter* fileWriter() const { return _fileWriter.get(); }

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
    SaveData* saveData() { return _saveData ? &*_saveData : nullptr; }
    const SaveData* saveData() const { return _saveData ? &*_saveData : nullptr; }

private:
    platform::KeyValueStore& Store() const;
    void SetEnableVibration_(bool enabled);
    platform::CoSequence CoStart(bool firstAccess);
    void InitializeAnalytics(bool isInChina);
    void MeasureLevel(const char* logPrefix, bool sendAnalyticsEvent, bool failed);
    void OnException(const std::string& logString, const std::string& stackTrace);

    platform::KeyValueStore* _store = nullptr;
    std::optional<SaveData> _saveData;
    bool _firstAccess = false;
    std::optional<platform::RandomStream> _testGroupDraw;  // while drawing from testGroupSeed

    std::unique_ptr<FileWriter> _fileWriter;
    std::unique_ptr<AnalyticsWrapper> _analytics;
    DebugMenuBase* _debugMenu = nullptr;
    FpsView* _fpsView = nullptr;
    float _renderScale = 1;
    double _levelStartTime = 0, _suspendStartTime = 0;
    int _levelStartFrame = 0;
    bool _inSuspend = false;
    int _physicalWidth = 0, _physicalHeight = 0;
    float _physicalDpi = 0;
    int _logSubscription = 0;
    bool _inException = false;
};

}  // namespace vantu
