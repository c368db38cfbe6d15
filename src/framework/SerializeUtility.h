#pragma once
// Loads a JSON record shipped with the game, falling back to a default asset when the
// named one is missing or broken. T provides `bool FromJson(const nlohmann::json&)`.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace vantu {

class SerializeUtility {
public:
    template <class T>
    static std::optional<T> Load(const std::string& name, const std::string& defaultName,
                                 const std::string& pathPrefix) {
        std::optional<T> record;
        // Each file read starts from a fresh record, so a half-read bad file leaves nothing.
        const bool loaded =
            LoadWith(name, defaultName, pathPrefix, [&record](const nlohmann::json& j) {
                record.emplace();
                if (record->FromJson(j)) return true;
                record.reset();
                return false;
            });
        if (!loaded) record.reset();
        return record;
    }

private:
    // `read` is called with the parsed text of the first usable file; false or a throw
    // from it counts as a broken file.
    static bool LoadWith(const std::string& name, const std::string& defaultName,
                         const std::string& pathPrefix,
                         const std::function<bool(const nlohmann::json&)>& read);
};

}  // namespace vantu
