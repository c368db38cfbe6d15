#pragma once
// The play order of the numbered levels: names of level assets under "Prefabs/Levels/",
// shipped as JSON text under "LevelTables/" and chosen by a setting.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tumblix {

class LevelTable {
public:
    static constexpr const char* kFolder = "LevelTables/";

    // The table `name`, else `defaultName`, else none (logged).
    static std::optional<LevelTable> Load(const std::string& name, const std::string& defaultName);

    // The name at index, wrapped into the table so the order repeats without end. An empty
    // table has no name to give: it returns an empty text.
    std::string GetName(int index) const;
    int Count() const { return static_cast<int>(levels.size()); }

    // False when j is not an object; a `levels` member that is not a list of texts leaves
    // the table empty (logged).
    bool FromJson(const nlohmann::json& j);

    std::vector<std::string> levels;
};

}  // namespace tumblix
