#pragma once
// The power-gauge table asset: row i belongs to gauge level i.
//   { "expTablesList": [ { "level": 1, "minExp": 0, "maxExp": 100 }, ... ] }
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "game/PowerGaugeExpTable.h"

namespace tumblix {

struct PowerGaugeExpTableSO {
    static constexpr const char* kDefaultPath = "PowerGaugeExpTable";

    std::vector<PowerGaugeExpTable> expTablesList;

    // Parsed once per path and shared; null (logged) when missing or not a table.
    static std::shared_ptr<const PowerGaugeExpTableSO> Load(const std::string& resourcePath);
    bool FromJson(const nlohmann::json& j);
};

}  // namespace tumblix
