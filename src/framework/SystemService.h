#pragma once
// The framework's platform hub. This first version owns the system record (kept as
// JSON in the key-value store), the A/B test draw and the readers of the drawn groups;
// the services, analytics, ads and resolution handling attach here.
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class KeyValueStore;
}

namespace vantu {

class SystemService : public platform::ComponentT<SystemService> {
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
        float defaultUrpDpi = 250.0f;
        int minVmin = 480;
    };

    ResolutionSettings resolutionSettings;

    // Null uses the shared store.
    void SetStore(platform::KeyValueStore* store) { _store = store; }

    // Loads the system record and, on the install's first start, draws the test groups
    // and calls `onTestGroupAssign`.
    void ManualStart(const std::vector<std::optional<AbTestEntry>>& abTestEntries,
                     const std::function<void()>& onTestGroupAssign);
    // Reads the record from the store; true when there was none (the first access).
    bool LoadSaveData();
    void Save();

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

    bool VibrationEnabled() const;
    void SetEnableVibration(bool enabled);
    double TotalPlayTime() const;
    bool FirstAccess() const { return _firstAccess; }

    // The record, or null before it was loaded.
    SaveData* saveData() { return _saveData ? &*_saveData : nullptr; }
    const SaveData* saveData() const { return _saveData ? &*_saveData : nullptr; }

private:
    platform::KeyValueStore& Store() const;

    platform::KeyValueStore* _store = nullptr;
    std::optional<SaveData> _saveData;
    bool _firstAccess = false;
};

}  // namespace vantu
