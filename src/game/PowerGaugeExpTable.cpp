/*
 * Fills a table row from JSON, where a missing key or a non-integer number such as 100.0 leaves
 * that member as it was.
 */
#include "game/PowerGaugeExpTable.h"

#include <nlohmann/json.hpp>

namespace tumblix {

namespace {
void ReadInt(const nlohmann::json& j, const char* key, int32_t& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_number_integer()) out = it->get<int32_t>();
}
}  // namespace

bool PowerGaugeExpTable::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    ReadInt(j, "level", level);
    ReadInt(j, "minExp", minExp);
    ReadInt(j, "maxExp", maxExp);
    return true;
}

}  // namespace tumblix
