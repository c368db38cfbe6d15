/*
 * Draws one variant for each A/B test into the record's slot list and reads the variants back as
 * text, bool or number. DrawAll runs the entries through Draw, lays forced texts over the result
 * and marks the record as assigned; saving the record is left to the caller. The typed readers go
 * through StringValue, which relies on RawValue for the range check. The only state in the object
 * is the seeded stream.
 */
#include "framework/TestGroups.h"

#include <algorithm>
#include <cctype>

#include "framework/InvariantNumber.h"
#include "framework/SystemRecord.h"
#include "platform/core/Log.h"

namespace vantu {

void TestGroups::DrawAll(SystemRecord& record, const std::vector<std::optional<AbTestEntry>>& entries,
                         const std::optional<uint64_t>& seed,
                         const std::map<int, std::string>& forced) {
    if (seed) {
        _draw.emplace(*seed);
        platform::Log::Info("SystemService: test groups drawn with seed " + std::to_string(*seed));
    }
    for (const auto& entry : entries)
        if (entry) Draw(record, *entry, seed);
    // Dropping the stream lets a later draw without a seed use the shared random source again.
    _draw.reset();
    // Values forced from the command line replace the draw, so a variant can be tried.
    if (!forced.empty()) {
        auto& list = record.testGroupValues;
        if (!list) list.emplace();
        // The list grows to reach the slot: forcing slot 3 in a list of two adds slots 2 and 3.
        // The text is stored whole, so it must include its prefix for StringValue to accept it.
        for (const auto& [slot, text] : forced) {
            if (slot < 0) continue;
            while (static_cast<int>(list->size()) <= slot) list->emplace_back();
            (*list)[static_cast<size_t>(slot)] = text;
            platform::Log::Info("SystemService: test group " + std::to_string(slot) + " forced to " + text);
        }
    }
    record.testGroupAssigned = true;
}

bool TestGroups::CanDraw(const AbTestEntry& entry) {
    if (!entry.values.empty()) return true;
    platform::Log::Error("SystemService.InitializeAbTest(): Entry has no value. index=" +
                         std::to_string(entry.index) + " prefix=" + entry.prefix);
    return false;
}

void TestGroups::Draw(SystemRecord& record, const AbTestEntry& entry,
                      const std::optional<uint64_t>& seed) {
    if (!CanDraw(entry)) return;
    // The value is appended, so entries must come in rising index order. With indexes 0 and 2,
    // slot 1 is padded and the second value lands in slot 2.
    auto& list = record.testGroupValues;
    if (!list) list.emplace();
    while (static_cast<int64_t>(list->size()) < entry.index) list->emplace_back();
    const int count = static_cast<int>(entry.values.size());
    if (seed && !_draw) _draw.emplace(*seed);
    // CanDraw has ruled out a count of 0, and r is used directly as an index.
    int r = _draw ? _draw->Range(0, count) : platform::Random::Range(0, count);
    list->push_back(entry.prefix + "_" + entry.values[static_cast<size_t>(r)]);
}

std::optional<std::string> TestGroups::RawValue(const SystemRecord* record, int index) {
    if (!record || !record->testGroupValues) return std::nullopt;
    const auto& list = *record->testGroupValues;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<size_t>(index)];
}

std::optional<std::string> TestGroups::StringValue(const SystemRecord* record, int index,
                                                   const std::string& prefix,
                                                   const std::optional<std::string>& defaultValue) {
    auto raw = RawValue(record, index);
    if (!raw) return defaultValue;
    const std::string head = prefix + "_";
    // With prefix "speed", "speed_fast" gives "fast". A padded empty slot fails this comparison
    // and gives the default.
    if (raw->compare(0, head.size(), head) != 0) return defaultValue;
    return raw->substr(head.size());
}

bool TestGroups::BoolValue(const SystemRecord* record, int index, const std::string& prefix,
                           bool defaultValue) {
    auto value = StringValue(record, index, prefix, std::nullopt);
    if (!value || value->empty()) return defaultValue;
    std::string lower = *value;
    // std::tolower is undefined for negative char values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "on") return true;
    if (lower == "off") return false;
    return defaultValue;
}

int TestGroups::IntValue(const SystemRecord* record, int index, const std::string& prefix,
                         int defaultValue) {
    auto value = StringValue(record, index, prefix, std::nullopt);
    if (!value || value->empty()) return defaultValue;
    // Text that does not parse counts as missing.
    return InvariantNumber::ParseInt(*value).value_or(defaultValue);
}

float TestGroups::FloatValue(const SystemRecord* record, int index, const std::string& prefix,
                             float defaultValue) {
    auto value = StringValue(record, index, prefix, std::nullopt);
    if (!value || value->empty()) return defaultValue;
    auto parsed = InvariantNumber::ParseFloat(*value);
    return parsed ? *parsed : defaultValue;
}

}  // namespace vantu
