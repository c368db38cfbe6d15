#include "framework/SystemService.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "framework/InvariantNumber.h"
#include "framework/JsonField.h"
#include "platform/core/JsonText.h"
#include "framework/SaveDataBase.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/WallClock.h"
#include "platform/store/KeyValueStore.h"

namespace vantu {
namespace {
constexpr const char* kRecord = "SystemService.SaveData";
}

SystemService::SaveData::SaveData(float defaultDpi) : urpDpi(defaultDpi) {}

void SystemService::SaveData::Verify(float defaultDpi) {
    if (msaa == 0) msaa = 1;
    if (urpDpi == 0.0f) urpDpi = defaultDpi;
}

nlohmann::ordered_json SystemService::SaveData::ToJson() const {
    nlohmann::ordered_json j;
    j["totalPlayTime"] = totalPlayTime;
    j["vibrationEnabled"] = vibrationEnabled;
    j["soundEnabled"] = soundEnabled;
    j["testGroupAssigned"] = testGroupAssigned;
    j["reviewRequested"] = reviewRequested;
    j["testGroupValues"] = testGroupValues ? nlohmann::ordered_json(*testGroupValues)
                                           : nlohmann::ordered_json::array();
    j["urpDpi"] = urpDpi;
    j["msaa"] = msaa;
    j["interstitialCount"] = interstitialCount;
    j["rewardedCount"] = rewardedCount;
    j["bannerCount"] = bannerCount;
    j["firstOpenTime"] = firstOpenTime;
    return j;
}

bool SystemService::SaveData::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    JsonField::Read(j, "totalPlayTime", totalPlayTime, 0.0, SaveDataBase::kMaxPlayTime, kRecord);
    JsonField::Read(j, "vibrationEnabled", vibrationEnabled, kRecord);
    JsonField::Read(j, "soundEnabled", soundEnabled, kRecord);
    JsonField::Read(j, "testGroupAssigned", testGroupAssigned, kRecord);
    JsonField::Read(j, "reviewRequested", reviewRequested, kRecord);
    JsonField::Read(j, "testGroupValues", testGroupValues, kRecord);
    JsonField::Read(j, "urpDpi", urpDpi, kRecord);
    JsonField::Read(j, "msaa", msaa, kRecord);
    JsonField::Read(j, "interstitialCount", interstitialCount, 0, SaveDataBase::kMaxCount, kRecord);
    JsonField::Read(j, "rewardedCount", rewardedCount, 0, SaveDataBase::kMaxCount, kRecord);
    JsonField::Read(j, "bannerCount", bannerCount, 0, SaveDataBase::kMaxCount, kRecord);
    JsonField::Read(j, "firstOpenTime", firstOpenTime, kRecord);
    return true;
}

std::string SystemService::SaveData::ToJsonText() const {
    return ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SystemService::SaveData::FormatUtc(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::optional<std::time_t> SystemService::SaveData::ParseUtc(const std::string& text) {
    int y, mo, d, h, mi, s;
    char z = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z')
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

platform::KeyValueStore& SystemService::Store() const {
    return _store ? *_store : platform::KeyValueStore::Shared();
}

bool SystemService::LoadSaveData() {
    const float defaultDpi = resolutionSettings.defaultUrpDpi;
    std::string text = Store().GetString(kSaveDataKey, "");
    platform::Log::Info(text);
    _saveData.reset();
    if (!text.empty()) {
        std::string error;
        std::optional<nlohmann::json> j = platform::ParseJson(text, &error);
        SaveData record(defaultDpi);
        if (!j)
            platform::Log::Exception("system record is not valid JSON: " + error, "SystemService");
        else if (!j->is_null() && !record.FromJson(*j))
            platform::Log::Exception("system record is not a JSON object", "SystemService");
        else if (!j->is_null())
            _saveData = std::move(record);
    }
    if (_saveData) {
        _saveData->Verify(defaultDpi);
        _firstAccess = false;
    } else {
        _saveData.emplace(defaultDpi);
        _saveData->firstOpenTime =
            SaveData::FormatUtc(static_cast<std::time_t>(platform::WallClock::Now()));
        _firstAccess = true;
    }
    return _firstAccess;
}

void SystemService::Save() {
    if (!_saveData) return;
    platform::KeyValueStore& store = Store();
    store.SetString(kSaveDataKey, _saveData->ToJsonText());
    store.Flush();
}

void SystemService::InitializeAbTests(const std::vector<std::optional<AbTestEntry>>& entries) {
    if (!_saveData) LoadSaveData();
    if (testGroupSeed) {
        _testGroupDraw.emplace(*testGroupSeed);
        platform::Log::Info("SystemService: test groups drawn with seed " +
                            std::to_string(*testGroupSeed));
    }
    for (const auto& entry : entries)
        if (entry) InitializeAbTest(*entry);
    _testGroupDraw.reset();
    // Values forced from the command line replace the draw, so a variant can be tried.
    if (!forcedTestGroups.empty()) {
        auto& list = _saveData->testGroupValues;
        if (!list) list.emplace();
        for (const auto& [slot, text] : forcedTestGroups) {
            if (slot < 0) continue;
            while (static_cast<int>(list->size()) <= slot) list->emplace_back();
            (*list)[static_cast<size_t>(slot)] = text;
            platform::Log::Info("SystemService: test group " + std::to_string(slot) + " forced to " + text);
        }
    }
    _saveData->testGroupAssigned = true;
    Save();
}

void SystemService::InitializeAbTest(const AbTestEntry& entry) {
    if (entry.values.empty()) {
        platform::Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" +
                             std::to_string(entry.index) + " prefix=" + entry.prefix);
        return;
    }
    if (!_saveData) LoadSaveData();
    auto& list = _saveData->testGroupValues;
    if (!list) list.emplace();
    while (static_cast<int64_t>(list->size()) < entry.index) list->emplace_back();
    const int count = static_cast<int>(entry.values.size());
    if (testGroupSeed && !_testGroupDraw) _testGroupDraw.emplace(*testGroupSeed);
    int r = _testGroupDraw ? _testGroupDraw->Range(0, count) : platform::Random::Range(0, count);
    list->push_back(entry.prefix + "_" + entry.values[static_cast<size_t>(r)]);
}

std::optional<std::string> SystemService::GetTestGroupRawValue(int index) const {
    if (!_saveData || !_saveData->testGroupValues) return std::nullopt;
    const auto& list = *_saveData->testGroupValues;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<size_t>(index)];
}

std::optional<std::string> SystemService::GetTestGroupStringValue(
    int index, const std::string& prefix, const std::optional<std::string>& defaultValue) const {
    auto raw = GetTestGroupRawValue(index);
    if (!raw) return defaultValue;
    const std::string head = prefix + "_";
    if (raw->compare(0, head.size(), head) != 0) return defaultValue;
    return raw->substr(head.size());
}

bool SystemService::GetTestGroupBoolValue(int index, const std::string& prefix,
                                          bool defaultValue) const {
    auto value = GetTestGroupStringValue(index, prefix);
    if (!value || value->empty()) return defaultValue;
    std::string lower = *value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "on") return true;
    if (lower == "off") return false;
    return defaultValue;
}

int SystemService::GetTestGroupIntValue(int index, const std::string& prefix,
                                        int defaultValue) const {
    auto value = GetTestGroupStringValue(index, prefix);
    if (!value || value->empty()) return defaultValue;
    return InvariantNumber::ParseInt(*value).value_or(defaultValue);
}

float SystemService::GetTestGroupFloatValue(int index, const std::string& prefix,
                                            float defaultValue) const {
    auto value = GetTestGroupStringValue(index, prefix);
    if (!value || value->empty()) return defaultValue;
    auto parsed = InvariantNumber::ParseFloat(*value);
    return parsed ? *parsed : defaultValue;
}

std::optional<std::string> SystemService::GetTestGroupStringValue(
    const std::optional<AbTestEntry>& entry, const std::optional<std::string>& defaultValue) const {
    return entry ? GetTestGroupStringValue(entry->index, entry->prefix, defaultValue)
                 : defaultValue;
}

bool SystemService::GetTestGroupBoolValue(const std::optional<AbTestEntry>& entry,
                                          bool defaultValue) const {
    return entry ? GetTestGroupBoolValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

int SystemService::GetTestGroupIntValue(const std::optional<AbTestEntry>& entry,
                                        int defaultValue) const {
    return entry ? GetTestGroupIntValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

float SystemService::GetTestGroupFloatValue(const std::optional<AbTestEntry>& entry,
                                            float defaultValue) const {
    return entry ? GetTestGroupFloatValue(entry->index, entry->prefix, defaultValue) : defaultValue;
}

double SystemService::TotalPlayTime() const { return _saveData ? _saveData->totalPlayTime : 0.0; }

}  // namespace vantu
