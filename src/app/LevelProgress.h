#pragma once
// What a player holds after clearing the first levels of a table: the power gauge's row
// and experience. Each clear earns the number the level's balls let the player reach from
// the gauge's start number, and the gauge takes it by its own rules: one row per check,
// a check when it is shown and one after the experience is added.
#include <nlohmann/json.hpp>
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

    // The largest wall of the level and the number the player has when meeting it, as
    // log numbers; false when the level has no wall.
    static bool HardestWall(const nlohmann::json& levelPrefab, int gauge, int& wallLog,
                            int& startLog);

    // One cleared level ending with `endLogNumber`, as the level-complete screen books it.
    void Clear(int endLogNumber, const std::vector<PowerGaugeExpTable>& rows);

    // Progress after clearing `cleared` levels named by `levels` (wrapped as the table
    // wraps); `prefabOf` gives a level's prefab (null json when missing: it earns nothing).
    template <class PrefabOf>
    static LevelProgress After(const std::vector<std::string>& levels, int cleared,
                               const std::vector<PowerGaugeExpTable>& rows, PrefabOf prefabOf) {
        LevelProgress p;
        const int n = static_cast<int>(levels.size());
        for (int i = 0; i < cleared && n > 0; ++i) {
            int end = BestEndLogNumber(prefabOf(levels[static_cast<size_t>(i % n)]), p.gaugeLevel);
            p.Clear(end, rows);
        }
        return p;
    }
};

}  // namespace tumblix
