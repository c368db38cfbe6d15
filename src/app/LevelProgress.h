#pragma once
// What a player holds after clearing the first levels of a table: the power gauge's row
// and experience. Each clear earns the number a typical run ends the level with: the
// gauge's start number doubled by the merges such a run makes there (measured, from
// "LevelProgress"), or where none are known, the best the level's balls allow. The gauge
// takes it by its own rules: one row per check, a check when it is shown and one after the
// experience is added.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "game/PowerGaugeExpTable.h"

namespace tumblix {

class LevelProgress {
public:
    int gaugeLevel = 0;
    int gaugeExp = 0;

    // The log number a ball that starts with `gauge` can end a level with, taking every
    // merge its balls offer in road order and breaking its walls; -1 when a wall bars
    // every way or the prefab has no road.
    static int BestEndLogNumber(const nlohmann::json& levelPrefab, int gauge);

    // One cleared level ending with `endLogNumber`, as the level-complete screen books it.
    void Clear(int endLogNumber, const std::vector<PowerGaugeExpTable>& rows);

    // The log number a run that starts with `gauge` and merges `merges` times ends with.
    static int EndLogNumber(int gauge, int merges);

    // Progress after clearing `cleared` levels named by `levels` (wrapped as the table
    // wraps). `typicalMerges` maps level names to the merges of a typical run (the asset
    // "LevelProgress"); `prefabOf` gives a level's prefab for the others (null json when
    // missing: it earns nothing).
    static LevelProgress After(const std::vector<std::string>& levels, int cleared,
                               const std::vector<PowerGaugeExpTable>& rows,
                               const nlohmann::json& typicalMerges,
                               const std::function<nlohmann::json(const std::string&)>& prefabOf);
};

}  // namespace tumblix
