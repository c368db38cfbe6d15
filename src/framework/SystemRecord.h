#pragma once
// The system service's own record (play time, settings, test groups, render quality, ad
// counts), kept as JSON in the key-value store.
#include <cstdint>
#include <ctime>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/RecordFields.h"

namespace platform {
class KeyValueStore;
}

namespace vantu {

class SystemRecord {
public:
    explicit SystemRecord(float defaultDpi = 250.0f);
    // Repairs values an older build may have left at 0.
    void Verify(float defaultDpi);

    // The stored fields, each once, in the order the stored text holds them.
    void Reflect(RecordFields& v);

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

// Where the record lives: one key of a key-value store (the shared one unless set).
class SystemRecordStore {
public:
    static constexpr const char* kKey = "Vantu.HyperCasual.SystemService.SaveData";

    void SetStore(platform::KeyValueStore* store) { _store = store; }
    platform::KeyValueStore* store() const { return _store; }

    // Reads the record; true when there was none (the install's first access), which
    // starts a new one dated now. A broken record is reported and replaced.
    bool Load(float defaultDpi);
    void Save();

    SystemRecord* record() { return _record ? &*_record : nullptr; }
    const SystemRecord* record() const { return _record ? &*_record : nullptr; }
    bool firstAccess() const { return _firstAccess; }

private:
    platform::KeyValueStore& Store() const;

    platform::KeyValueStore* _store = nullptr;
    std::optional<SystemRecord> _record;
    bool _firstAccess = false;
};

}  // namespace vantu
