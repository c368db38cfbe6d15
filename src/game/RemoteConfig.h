/*
 * Holds the parsed settings in memory, so the getters are plain field reads and never touch the
 * save record. The fields take their defaults first, then the constructor's Load replaces those
 * with an option. Later changes in the record show up only after another Load.
 */
#pragma once
// The game's settings, each read from its A/B test slot in the save record with a
// built-in default, a clamp and a parse rule.
#include <cstdint>
#include <map>
#include <string>

#include "framework/RemoteConfigBase.h"

namespace vantu {
class SystemService;
}

namespace tumblix {

class SaveData;

class RemoteConfig : public vantu::RemoteConfigBase {
public:
    // Matches the slot indices 0 to 5 used in the tests map.
    static constexpr int TestGroupCount = 6;
    static constexpr const char* DefaultLevelTableName = "orig";
    // Lies outside the slot range, so an unknown name cannot be confused with slot 0.
    static constexpr int kNoTestIndex = INT32_MIN;

    explicit RemoteConfig(SaveData* saveData);

    void Load() override;
    void LoadManually() { Load(); }
    void FixTestGroup(vantu::SystemService& systemService);
    std::string GetTestGroupOption(const std::string& name) const;
    int GetTestIndex(const std::string& testName) const;

    int RenderingVersionTestIndex() const { return GetTestIndex(RenderingVersionPrefix()); }
    // Must stay equal to the key in the tests map, or the index lookup yields kNoTestIndex.
    static const char* RenderingVersionPrefix() { return "RenderingVersion"; }
    int BallMeshVersionTestIndex() const { return GetTestIndex(BallMeshVersionPrefix()); }
    static const char* BallMeshVersionPrefix() { return "BallMeshVersion"; }

    static constexpr float kDefaultCameraCurvatureFactor = 6.0f;

    // Changes only the value in memory; the save record is untouched, and a later Load starts from
    // this value.
    void SetDeadWait(float value) { _deadWait = value; }

    int SeVersion() const { return _seVersion; }
    bool NativeAudioEnabled() const { return _nativeAudioEnabled; }
    float VerticalInputScale() const { return _verticalInputScale; }
    float CameraCurvatureFactor() const { return _cameraCurvatureFactor; }
    bool VibrationUiEnabled() const { return _vibrationUiEnabled; }
    int LevelCompleteVersion() const { return _levelCompleteVersion; }
    int MassSettingVersion() const { return _massSettingVersion; }
    // Refers to the field itself, so a held reference sees the text change on the next Load.
    const std::string& BgmName() const { return _bgmName; }
    int RenderingVersion() const { return _renderingVersion; }
    float VelocityInputScale() const { return _velocityInputScale; }
    float DeadWait() const { return _deadWait; }
    int BallMeshVersion() const { return _ballMeshVersion; }
    const std::string& LevelTableName() const { return _levelTableName; }

    std::map<std::string, int> tests;
    // Not owned. It is read again on each Load and option lookup, so the record must outlive this
    // object; null is allowed.
    SaveData* saveData = nullptr;

private:
    int _seVersion = 22;
    bool _nativeAudioEnabled = true;
    float _verticalInputScale = 30.0f;
    float _cameraCurvatureFactor = kDefaultCameraCurvatureFactor;
    bool _vibrationUiEnabled = true;
    int _levelCompleteVersion = 22;
    int _massSettingVersion = 0;
    std::string _bgmName;
    int _renderingVersion = 24;
    float _velocityInputScale = 1.6f;
    float _deadWait = 0.0f;
    int _ballMeshVersion = 28;
    std::string _levelTableName = "210623";
};

}  // namespace tumblix
