#pragma once
// One row of the power-gauge table. Experience is a running total, so maxExp grows
// from row to row.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace tumblix {

struct PowerGaugeExpTable {
    int32_t level = 0;
    int32_t minExp = 0;
    int32_t maxExp = 0;

    // False when j is not an object; members of a wrong type keep their defaults.
    bool FromJson(const nlohmann::json& j);
};

}  // namespace tumblix
