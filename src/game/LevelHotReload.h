#pragma once
// Development builds: the level being played, its recipe and the materials are watched on
// disk and a change is put into the running game. A good edit of the level replaces it with
// the player kept in its place; a recipe goes through the level generator to the level's
// file first; a material changes in place. A bad edit leaves the last good version running
// and reports the reason, which stays until an edit is good again.
//
// Cheap: file times are compared every `interval` seconds of real time.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace tumblix {

class Main;

class LevelHotReload {
public:
    // Turns the recipe text of `levelName` into that level's prefab file; false with the
    // reason (nothing written) when the recipe is bad or names another level.
    using RecipeBuilder = std::function<bool(const std::string& recipeText,
                                             const std::string& levelName,
                                             const std::filesystem::path& prefabFile,
                                             std::string& error)>;

    // recipes: the folder of level recipes (<name>.json); empty when there is none.
    LevelHotReload(std::filesystem::path recipes, RecipeBuilder buildRecipe);
    ~LevelHotReload();
    LevelHotReload(const LevelHotReload&) = delete;
    LevelHotReload& operator=(const LevelHotReload&) = delete;

    float interval = 0.25f;
    // Folders whose Materials/ are watched; empty: the asset folder.
    std::vector<std::filesystem::path> materialRoots;
    // Called with the reason of a bad edit, and with "" once every edit is good again.
    std::function<void(const std::string& error)> onError;

    // Real time since the last call.
    void Update(Main& main, float unscaledDt);
    // One look at the files now.
    void Poll(Main& main);
    const std::string& error() const { return _error; }

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool exists = false;
        bool operator==(const Stamp&) const = default;
    };
    // True when the file is there and differs from the last look (a first look only
    // remembers it, missing or not).
    bool Changed(const std::filesystem::path& file);
    void Watch(Main& main, const std::string& levelPath);
    void ReloadLevel(Main& main, const std::string& levelPath, const std::filesystem::path& file);
    void ReloadRecipe(Main& main, const std::string& levelPath,
                      const std::filesystem::path& prefabFile, const std::filesystem::path& recipe);
    void PollMaterials();
    void Report(const std::string& source, const std::string& error);

    std::filesystem::path _recipes;
    RecipeBuilder _buildRecipe;
    float _sinceLook = 0;
    std::string _levelPath;
    std::map<std::filesystem::path, Stamp> _stamps;
    // The level as last built well, for a reload while its file is bad.
    std::string _goodPath;
    std::unique_ptr<nlohmann::json> _good;  // none when there is no good version
    // Per source (a file) the reason it is bad; shown while any is left.
    std::map<std::string, std::string> _bad;
    std::string _error;
};

}  // namespace tumblix
