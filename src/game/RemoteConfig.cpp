/*
 * Reads each setting's option text from the save record, parses it and stores the result in the
 * matching field. The constructor fills the map from test name to slot index and then runs Load,
 * which looks every option up through that map. Each read starts from the field's current value,
 * and the outcome is gathered into one log message.
 */
#include "game/RemoteConfig.h"

#include <limits>

#include "framework/InvariantNumber.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"

namespace tumblix {
namespace {

constexpr int kIntMax = std::numeric_limits<int32_t>::max();
constexpr float kFloatMax = std::numeric_limits<float>::max();

std::string Text(int v) { return std::to_string(v); }
// Formats without the locale, which std::to_string would follow for a float.
std::string Text(float v) { return vantu::InvariantNumber::Format(v); }
// Without this overload a bool would be promoted to int and logged as 1 or 0.
std::string Text(bool v) { return v ? "true" : "false"; }
std::string Text(const std::string& v) { return v; }

}  // namespace

RemoteConfig::RemoteConfig(SaveData* saveData) : saveData(saveData) {
    // Has to be filled before Load, which passes it along with every lookup. Several tests may
    // share an index.
    tests = {
        {"SeVersion", 0},
        {"NativeAudio", 0},
        {"VerticalInput", 1},
        {"CameraCurvatureFactor", 1},
        {"VibrationUi", 2},
        {"VibrationDefault", 2},
        {"LevelCompleteVersion", 2},
        {"DisconnectionTorrelance", 3},
        {"MassSettingVersion", 3},
        {"BgmName", 3},
        {"RenderingVersion", 3},
        {"VelocityInput", 4},
        {"DeadWait", 4},
        {"BallMeshVersion", 4},
        {"LevelTable", 5},
        {"FixInputScale", 4},
    };
    Load();
}

std::string RemoteConfig::GetTestGroupOption(const std::string& name) const {
    // With no save record every option reads as empty, so text settings keep their values.
    if (!saveData) return "";
    // The base name must be written out, because the one-argument method here hides the base's
    // version.
    return RemoteConfigBase::GetTestGroupOption(name, *saveData, tests);
}

int RemoteConfig::GetTestIndex(const std::string& testName) const {
    auto it = tests.find(testName);
    return it == tests.end() ? kNoTestIndex : it->second;
}

void RemoteConfig::FixTestGroup(vantu::SystemService& systemService) {
    if (!saveData) return;
    RemoteConfigBase::FixTestGroup(systemService, *saveData, TestGroupCount);
}

void RemoteConfig::Load() {
    std::string log;
    // One line holds label, raw option and resulting value, so LevelTable with option "orig" logs
    // "LevelTable : orig -> orig".
    auto line = [&log](const char* label, const std::string& option, const auto& value) {
        log += std::string(label) + " : " + option + " -> " + Text(value) + "\n";
    };
    auto readInt = [&](const char* key, const char* label, int& value, int min, int max) {
        std::string option = GetTestGroupOption(key);
        // The field is both the starting value and the target. On a repeated Load that is whatever
        // the field holds by then, not the default written in the header.
        value = GetIntFromOption(option, min, max, value);
        line(label, option, value);
    };
    auto readFloat = [&](const char* key, const char* label, float& value) {
        std::string option = GetTestGroupOption(key);
        value = GetFloatFromOption(option, 0.0f, kFloatMax, value);
        line(label, option, value);
    };
    auto readBool = [&](const char* key, const char* label, bool& value) {
        std::string option = GetTestGroupOption(key);
        value = GetBoolFromOption(option, value);
        line(label, option, value);
    };
    auto readText = [&](const char* key, const char* label, std::string& value) {
        std::string option = GetTestGroupOption(key);
        // An empty option leaves the text alone, so an option cannot blank a setting.
        if (!option.empty()) value = option;
        line(label, option, value);
    };

    readInt("SeVersion", "seVersion", _seVersion, 0, kIntMax);
    readBool("NativeAudio", "NativeAudio", _nativeAudioEnabled);
    {
        // Read by hand because its upper limit differs from the kFloatMax that readFloat applies.
        std::string option = GetTestGroupOption("VerticalInput");
        _verticalInputScale = GetFloatFromOption(option, 0.0f, 2147483648.0f, _verticalInputScale);
        line("VerticalInputScale", option, _verticalInputScale);
    }
    readFloat("CameraCurvatureFactor", "CameraCurvatureFactor", _cameraCurvatureFactor);
    readBool("VibrationUi", "VibrationUiEnabled", _vibrationUiEnabled);
    readBool("VibrationDefault", "VibrationDefault", _vibrationDefault);
    readInt("LevelCompleteVersion", "LevelCompleteVersion", _levelCompleteVersion, 0, kIntMax);
    // The only integer setting with a real ceiling: 0 to 100.
    readInt("DisconnectionTorrelance", "DisconnectionTorrelance", _disconnectionTorrelance, 0, 100);
    readInt("MassSettingVersion", "MassSettingVersion", _massSettingVersion, 0, kIntMax);
    readText("BgmName", "BgmName", _bgmName);
    readInt("RenderingVersion", "RenderingVersion", _renderingVersion, 0, kIntMax);
    readFloat("VelocityInput", "VelocityInputScale", _velocityInputScale);
    readFloat("DeadWait", "DeadWait", _deadWait);
    readInt("BallMeshVersion", "BallMeshVersion", _ballMeshVersion, 0, kIntMax);
    readText("LevelTable", "LevelTable", _levelTableName);
    platform::Log::Info(log);
}

}  // namespace tumblix
