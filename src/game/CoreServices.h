#pragma once
// The hub that lives for the whole run: records, settings and the platform services.
// Everything in the game reaches the shared services through CoreServices::Instance.
#include <string>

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

    static CoreServices* Instance;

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
    void OnLevelFail(int index, const std::string& levelName, int ballNumber, platform::Vec3 position);
    void OnLevelEnd(int index, const std::string& levelName, int failure);
    void OnInfinityLevelStart();
    void OnInfinityLevelEnd(int logN);
    platform::CoSequence CoShowInterstitial(std::string adType);
    platform::CoSequence CoTryShowNoConnectionWindow();
    static void SendAttributionEndEvent(int levelCount);
    static void SendAttributionTotalCountEvent(int levelCount);

private:
    tumblix::SaveData* _saveData = nullptr;
    tumblix::RemoteConfig* _remoteConfig = nullptr;
};

}  // namespace tumblix
