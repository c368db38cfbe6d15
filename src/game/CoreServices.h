#pragma once
// The hub that lives for the whole run: records, settings and the platform services.
// Everything in the game reaches the shared services through CoreServices::Instance, the
// current game context's hub.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/SystemService.h"
#include "game/GameContext.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/sequence/CoSequence.h"

namespace vantu {
class SystemService;
class NoConnectionWindow;
class SoundSynthesizer;
class SoundManager;
class IVibrator;
class FileWriter;
}  // namespace vantu

namespace tumblix {

class SaveData;
class RemoteConfig;

class CoreServices : public platform::ComponentT<CoreServices> {
public:
    static constexpr const char* kTypeName = "CoreServices";

    // Set by the hub asset.
    vantu::SystemService* systemService = nullptr;
    vantu::NoConnectionWindow* noConnectionWindow = nullptr;
    vantu::SoundSynthesizer* soundSynthesizer = nullptr;

    static constexpr ContextField<CoreServices*, &GameContext::services> Instance{};

    enum class AbClearGameTest { SubmergedBall = 0 };
    enum class AbInfinityTest { BallSpeedPattern = 1 };

    float levelFrameTimeSum = 0;
    float levelTrialTime = 0;
    int32_t levelFrameCount = 0;
    // Local date-time in seconds; 0 when not suspended.
    double suspendStart = 0;
    std::vector<std::optional<vantu::SystemService::AbTestEntry>> abTestEntries;
    // Set by the scene controller: restarts the current level (the debug menu's stepping).
    std::function<void()> levelRestart;

    // Before the first scene: creates the hub from "Prefabs/CoreServices" in the current
    // scene, keeps it across scene loads and runs Init. Null when the asset is missing.
    static CoreServices* InitBeforeSceneLoad();
    void Init();
    // Waits for every queued file write; the app calls it before quitting.
    void Shutdown();
    vantu::FileWriter* fileWriter() const { return _fileWriter.get(); }
    void OnTestGroupAssign();

    int UpdateOrder() const override { return 40; }
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    CoreServices();
    CoreServices(const CoreServices& o);
    ~CoreServices() override;

    tumblix::SaveData* SaveData() const { return _saveData; }
    void SetSaveData(tumblix::SaveData* s) { _saveData = s; }
    tumblix::RemoteConfig* RemoteConfig() const { return _remoteConfig; }
    void SetRemoteConfig(tumblix::RemoteConfig* r) { _remoteConfig = r; }
    vantu::SoundSynthesizer* SoundSynthesizer() const { return soundSynthesizer; }
    vantu::SystemService* SystemService() const { return systemService; }
    // Null until the system service exists.
    vantu::SoundManager* SoundManager() const;
    vantu::IVibrator* Vibrator() const;
    bool AdPlaying() const;

    void Reflect(platform::FieldVisitor& v) override;

    // Hub operations the game flow calls (the hub's own implementation file has them).
    void CountLevelStart();
    void EnableSoundSynthesizer();
    void SetEnableVibration(bool enable);
    // Level reports and ad pacing.
    void OnLevelStart(int index, const std::string& levelName);
    void OnLevelFail(int index, const std::string& levelName, int ballNumber,
                     platform::Vec3 position);
    void OnLevelEnd(int index, const std::string& levelName, int failure);
    void OnInfinityLevelStart();
    void OnInfinityLevelEnd(int logN);
    platform::CoSequence CoShowInterstitial(std::string adType);
    platform::CoSequence CoTryShowNoConnectionWindow();
    static void SendAttributionEndEvent(int levelCount);
    static void SendAttributionTotalCountEvent(int levelCount);

private:
    int PlayTimeMs() const;
    int LevelTimeMs() const;
    int AverageFrameTimeUs() const;
    void ResetLevelTimers();

    tumblix::SaveData* _saveData = nullptr;
    tumblix::RemoteConfig* _remoteConfig = nullptr;
    std::unique_ptr<vantu::FileWriter> _fileWriter;
    std::unique_ptr<tumblix::SaveData> _ownedSaveData;
    std::unique_ptr<tumblix::RemoteConfig> _ownedRemoteConfig;
};

}  // namespace tumblix
