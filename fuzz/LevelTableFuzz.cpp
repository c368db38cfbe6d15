// Feeds arbitrary JSON to the level table reader; every index must give a name the table
// holds, negative ones included.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "game/LevelTable.h"
#include "platform/core/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ScratchFolder();
    auto j = platform::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!j) return 0;
    tumblix::LevelTable table;
    if (!table.FromJson(*j)) return 0;
    for (int index : {0, 1, -1, 7, -7, INT_MAX, INT_MIN, INT_MIN + 1}) {
        const std::string name = table.GetName(index);
        const bool held =
            std::find(table.levels.begin(), table.levels.end(), name) != table.levels.end();
        if (table.Count() == 0 ? !name.empty() : !held) __builtin_trap();
    }
    return 0;
}
