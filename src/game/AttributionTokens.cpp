/*
 * Maps a level count to a milestone token read from a JSON asset. The first lookup fills two
 * fixed-length tables, which later lookups share until Reload rebuilds them. A missing table or
 * malformed token is logged and leaves empty slots, which Lookup reports as no token.
 */
#include "game/AttributionTokens.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

namespace tumblix {
namespace {
constexpr const char* kAsset = "AttributionTokens";

struct Tables {
    std::vector<std::string> levelEnd, levelTotal;
};

// The result has `count` slots whatever the asset holds, and a bad token leaves its own slot
// empty, so slot i keeps standing for level 10 * (i + 1).
std::vector<std::string> ReadTable(const nlohmann::json& j, const char* name, size_t count) {
    std::vector<std::string> out(count);
    const auto it = j.find(name);
    if (it == j.end() || !it->is_array()) {
        platform::Log::Error(std::string("AttributionTokens: no table ") + name);
        return out;
    }
    for (size_t i = 0; i < count && i < it->size(); ++i) {
        const auto& v = (*it)[i];
        if (v.is_string() && AttributionTokens::IsValidToken(v.get<std::string>()))
            out[i] = v.get<std::string>();
        else
            platform::Log::Error(std::string("AttributionTokens: bad token in ") + name + " at " +
                                 std::to_string(i));
    }
    if (it->size() != count)
        platform::Log::Warning(std::string("AttributionTokens: ") + name + " should have " +
                               std::to_string(count) + " tokens");
    return out;
}

Tables& Get(bool reload = false) {
    static Tables tables;
    static bool loaded = false;
    if (!loaded || reload) {
        // Set before the read, so a missing asset is tried and logged once instead of on every
        // lookup.
        loaded = true;
        tables = Tables();
        if (auto j = platform::Assets::LoadJson(kAsset); j && j->is_object()) {
            tables.levelEnd = ReadTable(*j, "levelEnd", 25);
            tables.levelTotal = ReadTable(*j, "levelTotal", 50);
        } else {
            platform::Log::Error("AttributionTokens: the asset is missing or not an object");
        }
    }
    return tables;
}

std::optional<std::string> Lookup(const std::vector<std::string>& table, int levelCount) {
    // Only multiples of ten have a slot: 10 gives index 0, 250 gives 24, and 255 gives nothing. In
    // the 25-slot table 260 gives index 25, which the size check below turns away.
    if (levelCount < 10 || levelCount % 10 != 0) return std::nullopt;
    const size_t i = static_cast<size_t>(levelCount / 10 - 1);
    if (i >= table.size() || table[i].empty()) return std::nullopt;
    return table[i];
}
}  // namespace

bool AttributionTokens::IsValidToken(const std::string& t) {
    if (t.size() != 6) return false;
    for (char c : t)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::optional<std::string> AttributionTokens::LevelEnd(int n) { return Lookup(Get().levelEnd, n); }
std::optional<std::string> AttributionTokens::LevelTotal(int n) {
    return Lookup(Get().levelTotal, n);
}
void AttributionTokens::Reload() { Get(true); }

}  // namespace tumblix
