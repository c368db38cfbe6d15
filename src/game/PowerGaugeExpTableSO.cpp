/*
 * Turns a JSON asset into a shared, read-only list of gauge rows. Load answers from a cache keyed
 * by path and parses only on a miss, through FromJson.
 */
#include "game/PowerGaugeExpTableSO.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

namespace tumblix {

bool PowerGaugeExpTableSO::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    auto it = j.find("expTablesList");
    if (it == j.end() || !it->is_array()) return false;
    expTablesList.clear();
    for (const auto& row : *it) {
        // One row that is not an object rejects the whole table, while an empty array passes.
        PowerGaugeExpTable r;
        if (!r.FromJson(row)) return false;
        expTablesList.push_back(r);
    }
    return true;
}

std::shared_ptr<const PowerGaugeExpTableSO> PowerGaugeExpTableSO::Load(
    const std::string& resourcePath) {
    static std::map<std::string, std::shared_ptr<const PowerGaugeExpTableSO>> cache;
    static unsigned generation = 0;
    // Tables parsed from an earlier asset generation are dropped before the lookup, otherwise
    // stale rows would be returned.
    if (generation != platform::Assets::CacheGeneration()) {
        cache.clear();
        generation = platform::Assets::CacheGeneration();
    }
    if (auto it = cache.find(resourcePath); it != cache.end()) return it->second;

    std::shared_ptr<const nlohmann::json> j = platform::Assets::LoadJsonCached(resourcePath);
    if (!j) return nullptr;
    auto table = std::make_shared<PowerGaugeExpTableSO>();
    if (!table->FromJson(*j)) {
        platform::Log::Error("PowerGaugeExpTableSO: " + resourcePath +
                             " is not a gauge table (\"expTablesList\" of rows)");
        // Failures are not cached, so the next call for this path tries again.
        return nullptr;
    }
    cache[resourcePath] = table;
    return table;
}

}  // namespace tumblix
