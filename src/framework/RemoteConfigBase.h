#pragma once
// Base of a game's settings record: settings come from the A/B test groups copied into
// the save record, each falling back to a built-in default.
#include <map>
#include <string>

namespace vantu {

class SaveDataBase;
class SystemService;

class RemoteConfigBase {
public:
    virtual ~RemoteConfigBase() = default;

    bool VibrationDefault() const { return _vibrationDefault; }
    int DisconnectionTorrelance() const { return _disconnectionTorrelance; }

    // Recomputes every setting from the copied groups.
    virtual void Load() = 0;

    static std::string GetTestGroupOption(const std::string& name, const SaveDataBase& saveData,
                                          const std::map<std::string, int>& tests);
    // Copies the drawn groups into the save record once per record.
    void FixTestGroup(SystemService& systemService, SaveDataBase& saveData, int testGroupCount);
    void AssignTestGroup(SystemService& systemService, SaveDataBase& saveData, int testGroupCount);

    static float GetFloatFromOption(const std::string& option, float min, float max,
                                    float defaultValue);
    static int GetIntFromOption(const std::string& option, int min, int max, int defaultValue);
    static bool GetBoolFromOption(const std::string& option, bool defaultValue);

protected:
    bool _vibrationDefault = false;
    int _disconnectionTorrelance = 0;
};

}  // namespace vantu
