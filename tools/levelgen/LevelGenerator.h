#pragma once
// Turns a level recipe (JSON) into a level prefab: road control points, number balls,
// walls, spikes, bars, pole bridges, the sea volume and the goal stage. The same recipe and
// seed always give the same level. A recipe that would make a broken or unfair level is
// refused with a message that names the section and what is wrong.
//
//   { "name": "Level4", "seed": 4, "width": 13, "gauge": 1,
//     "sections": [ { "length": 60 },
//                   { "length": 90, "turn": 30, "balls": "ladder" },
//                   { "length": 40, "turn": -30, "climb": -3, "wall": 0 },
//                   { "length": 40, "balls": "pairs", "wall": { "merges": 2 } },
//                   { "length": 8, "gap": true },
//                   { "length": 36, "pole": "left" },
//                   { "length": 60, "width": 10, "traps": 2, "bars": 1 } ] }
//
// "gauge" is the power gauge row a player has at the level: the game raises the lying balls
// by it, so the walls are drawn raised by as much. A wall is a margin below the number the
// balls before it give, { "merges": K } (the start number doubled K times) or
// { "number": N } (as it stands).
#include <string>
#include <vector>

#include "levelgen/JsonOut.h"

namespace levelgen {

struct LevelStats {
    int points = 0;
    int floorVertices = 0;
    int balls = 0;
    int walls = 0;
    int traps = 0;
    int bars = 0;
    int gaps = 0;
    int poles = 0;
    float roadLength = 0;
    int bestLogNumber = 1;  // the largest number the balls let the player reach
    std::vector<int> wallLogNumbers;
};

struct LevelResult {
    bool ok = false;
    std::vector<std::string> errors;
    Json prefab;
    LevelStats stats;
};

class LevelGenerator {
public:
    static constexpr float kMinWidth = 9, kMaxWidth = 20;
    static constexpr int kMaxVertices = 65536;

    // seedOverride < 0 keeps the recipe's seed.
    static LevelResult Generate(const Json& recipe, long long seedOverride = -1);
};

}  // namespace levelgen
