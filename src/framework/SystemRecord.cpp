/*
 * Converts the system record to and from JSON text and keeps it under one key of a key-value
 * store. Reflect lists the fields once, and both ToJson and FromJson run through it.
 * SystemRecordStore::Load always leaves a record in memory, either read or new, and Save writes
 * that one back.
 */
#include "framework/SystemRecord.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "framework/SaveDataBase.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/services/WallClock.h"
#include "platform/store/KeyValueStore.h"

namespace vantu {
namespace {
// Label handed to RecordFields when reading; the key the text is stored under is
// SystemRecordStore::kKey.
constexpr const char* kRecord = "SystemService.SaveData";
}

SystemRecord::SystemRecord(float defaultDpi) : urpDpi(defaultDpi) {}

void SystemRecord::Verify(float defaultDpi) {
    if (msaa == 0) msaa = 1;
    if (urpDpi == 0.0f) urpDpi = defaultDpi;
}

// A field added here is both written and read. Play time and the three ad counts also pass a range
// starting at 0.
void SystemRecord::Reflect(RecordFields& v) {
    v("totalPlayTime", totalPlayTime, 0.0, SaveDataBase::kMaxPlayTime);
    v("vibrationEnabled", vibrationEnabled);
    v("soundEnabled", soundEnabled);
    v("testGroupAssigned", testGroupAssigned);
    v("reviewRequested", reviewRequested);
    v("testGroupValues", testGroupValues);
    v("urpDpi", urpDpi);
    v("msaa", msaa);
    v("interstitialCount", interstitialCount, 0, SaveDataBase::kMaxCount);
    v("rewardedCount", rewardedCount, 0, SaveDataBase::kMaxCount);
    v("bannerCount", bannerCount, 0, SaveDataBase::kMaxCount);
    v("firstOpenTime", firstOpenTime);
}

nlohmann::ordered_json SystemRecord::ToJson() const {
    // The writer only reads the fields; Reflect is one list for both directions.
    return RecordFields::ToJson(
        [this](RecordFields& v) { const_cast<SystemRecord&>(*this).Reflect(v); });
}

bool SystemRecord::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    RecordFields::FromJson(j, kRecord, [this](RecordFields& v) { Reflect(v); });
    return true;
}

std::string SystemRecord::ToJsonText() const {
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw and the save would fail.
    return ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SystemRecord::FormatUtc(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::optional<std::time_t> SystemRecord::ParseUtc(const std::string& text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    // All seven conversions must succeed, the last being the zone letter, so text without the
    // final Z gives nullopt.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z')
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970)
        return std::nullopt;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 2024-05 becomes 124 and 4.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

platform::KeyValueStore& SystemRecordStore::Store() const {
    return _store ? *_store : platform::KeyValueStore::Shared();
}

bool SystemRecordStore::Load(float defaultDpi) {
    std::string text = Store().GetString(kKey, "");
    platform::Log::Info(text);
    // Dropped first, so a failed read cannot leave the previous record in place.
    _record.reset();
    if (!text.empty()) {
        std::string error;
        std::optional<nlohmann::json> j = platform::ParseJson(text, &error);
        SystemRecord record(defaultDpi);
        if (!j)
            platform::Log::Exception("system record is not valid JSON: " + error, "SystemService");
        else if (!j->is_null() && !record.FromJson(*j))
            platform::Log::Exception("system record is not a JSON object", "SystemService");
        else if (!j->is_null())
            _record = std::move(record);
    }
    if (_record) {
        _record->Verify(defaultDpi);
        _firstAccess = false;
    } else {
        _record.emplace(defaultDpi);
        // Only a new record is dated, and it stays in memory until Save is called.
        _record->firstOpenTime =
            SystemRecord::FormatUtc(static_cast<std::time_t>(platform::WallClock::Now()));
        _firstAccess = true;
    }
    return _firstAccess;
}

void SystemRecordStore::Save() {
    // Without a loaded record nothing is written, so the stored text stays as it was.
    if (!_record) return;
    platform::KeyValueStore& store = Store();
    store.SetString(kKey, _record->ToJsonText());
    store.Flush();
}

}  // namespace vantu
