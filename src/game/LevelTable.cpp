#include "game/LevelTable.h"

#include <nlohmann/json.hpp>

#include "framework/SerializeUtility.h"
#include "platform/core/Log.h"

namespace tumblix {

std::optional<LevelTable> LevelTable::Load(const std::string& name,
                                           const std::string& defaultName) {
    platform::Log::Info("LevelTable.Load " + name);
    return vantu::SerializeUtility::Load<LevelTable>(name, defaultName, kFolder);
}

std::string LevelTable::GetName(int index) const {
    const int n = Count();
    if (n == 0) return {};
    // In 64 bits: index + n * (-index / n + 1) can pass INT_MAX for the most negative index.
    long long i = index;
    if (i < 0) i += static_cast<long long>(n) * (-i / n + 1);
    return levels[static_cast<size_t>(i % n)];
}

bool LevelTable::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    levels.clear();
    auto it = j.find("levels");
    if (it == j.end()) return true;
    // A member of the wrong type keeps its default, as every record reader does.
    std::vector<std::string> names;
    if (it->is_array()) {
        for (const auto& e : *it) {
            if (!e.is_string()) {
                names.clear();
                break;
            }
            names.push_back(e.get<std::string>());
        }
        if (names.size() == it->size()) {
            levels = std::move(names);
            return true;
        }
    }
    platform::Log::Error("LevelTable: \"levels\" is not a list of level names");
    return true;
}

}  // namespace tumblix
