/*
 * Draws settings from A/B test groups kept in the save record. FixTestGroup copies the raw groups
 * from the system service into the record's slots, lets the derived class recompute its settings
 * through Load, then applies the resulting vibration default to both the record and the service.
 * GetTestGroupOption finds a test's slot and strips the test name from its entry; the option
 * parsers turn such text into a bounded number or a switch.
 */
#include "framework/RemoteConfigBase.h"

#include "framework/InvariantNumber.h"
#include "framework/SaveDataBase.h"
#include "framework/SystemService.h"
#include "platform/core/Log.h"

namespace vantu {

std::string RemoteConfigBase::GetTestGroupOption(const std::string& name,
                                                 const SaveDataBase& saveData,
                                                 const std::map<std::string, int>& tests) {
    auto it = tests.find(name);
    if (it == tests.end()) return "";
    auto entry = saveData.GetTestGroup(it->second);
    // With "speed" mapped to slot 0 and that slot holding "speed_2", the head is "speed_" and the
    // result "2". An entry belonging to another test gives "", which the parsers below answer with
    // their default.
    const std::string head = name + "_";
    if (!entry || entry->compare(0, head.size(), head) != 0) return "";
    return entry->substr(head.size());
}

void RemoteConfigBase::FixTestGroup(SystemService& systemService, SaveDataBase& saveData,
                                    int testGroupCount) {
    if (saveData.testGroupNoneAssigned || saveData.TestGroupCount() > 0) return;
    AssignTestGroup(systemService, saveData, testGroupCount);
    // Load must follow the copy, because it works from the copied groups, and precede
    // VibrationDefault, or the value from before the assignment would be saved.
    Load();
    saveData.SetVibration(VibrationDefault());
    saveData.Save();
    systemService.SetEnableVibration(VibrationDefault());
}

void RemoteConfigBase::AssignTestGroup(SystemService& systemService, SaveDataBase& saveData,
                                       int testGroupCount) {
    platform::Log::Info("AssignTestGroup called.");
    // Slots have to exist before they are filled, since SetTestGroup ignores an index past the
    // current count.
    saveData.SetTestGroupCount(testGroupCount);
    for (int slot = 0; slot < testGroupCount; ++slot)
        saveData.SetTestGroup(slot, systemService.GetTestGroupRawValue(slot));
}

float RemoteConfigBase::GetFloatFromOption(const std::string& option, float min, float max,
                                           float defaultValue) {
    // Missing or unparsable text gives the default, but a number out of range gives the nearer
    // bound: with a range of 0 to 10 and a default of 5, "12" yields 10 and "" yields 5.
    if (option.empty()) return defaultValue;
    auto value = InvariantNumber::ParseFloat(option);
    if (!value) return defaultValue;
    if (*value < min) return min;
    if (*value > max) return max;
    return *value;
}

int RemoteConfigBase::GetIntFromOption(const std::string& option, int min, int max,
                                       int defaultValue) {
    if (option.empty()) return defaultValue;
    auto value = InvariantNumber::ParseInt(option);
    if (!value) return defaultValue;
    if (*value < min) return min;
    if (*value > max) return max;
    return *value;
}

// The match is exact, so "On" or "1" gives the default.
bool RemoteConfigBase::GetBoolFromOption(const std::string& option, bool defaultValue) {
    if (option == "on") return true;
    if (option == "off") return false;
    return defaultValue;
}

}  // namespace vantu
