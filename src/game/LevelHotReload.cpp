/*
 * Polls file stamps and feeds changed levels, recipes and materials into the running game. Update
 * throttles Poll, which calls Watch for the current level and then PollMaterials. A changed recipe
 * is first built into the level's file and then follows the same path as an edited level. Changed
 * both answers and remembers, so asking it uses up the change. Outcomes go through Report, while
 * _good holds the parsed level that the builder hook falls back to when the file on disk is bad.
 */
#include "game/LevelHotReload.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "game/LevelManager.h"
#include "game/Main.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/core/GameObject.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/render/Materials.h"

namespace tumblix {

namespace fs = std::filesystem;

namespace {

// "[json.exception.parse_error.101] parse error at ..." reads better without the tag.
std::string Untagged(const std::string& what) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    if (what.rfind("[json.exception.", 0) == 0)
        if (auto close = what.find("] "); close != std::string::npos) return what.substr(close + 2);
    return what;
}

std::optional<std::string> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // No value means the file could not be opened; an empty file gives an empty string and fails
    // later, in parsing.
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The level's name from its path: "Prefabs/Levels/Level3" -> "Level3".
std::string NameOf(const std::string& levelPath) {
    auto slash = levelPath.find_last_of('/');
    return slash == std::string::npos ? levelPath : levelPath.substr(slash + 1);
}

}  // namespace

LevelHotReload::LevelHotReload(fs::path recipes, RecipeBuilder buildRecipe)
    : _recipes(std::move(recipes)), _buildRecipe(std::move(buildRecipe)) {
    // The hook captures this object, so it must not outlive it; the destructor clears it. Main has
    // one hook, so a second instance would take over from the first.
    Main::levelBuilder = [this](const std::string& path, std::string* error) {
        auto tree = platform::Prefab::Build(path, error);
        // A death or retry while the file is mid-edit plays the last good version.
        const bool bad = !tree || !tree->GetComponent<LevelManager>();
        // The path must match, or one level's good version would be played in place of another.
        if (bad && path == _goodPath && _good) {
            platform::Log::Warning("Level reload: " + path + " is bad; playing its last good version");
            tree = platform::Prefab::BuildFromJson(*_good, path, error);
        }
        return tree;
    };
}

LevelHotReload::~LevelHotReload() { Main::levelBuilder = nullptr; }

// With interval 0.25 and steps of 0.1, the third call reaches 0.3 and looks. The sum then restarts
// from 0, so one long frame causes one look, not several.
void LevelHotReload::Update(Main& main, float unscaledDt) {
    _sinceLook += unscaledDt;
    if (_sinceLook < interval) return;
    _sinceLook = 0;
    Poll(main);
}

bool LevelHotReload::Changed(const fs::path& file) {
    std::error_code ec;
    Stamp now;
    // On an error the size stays 0 and exists is false, so a file that stays missing keeps
    // matching its last stamp.
    now.time = fs::last_write_time(file, ec);
    if (!ec) now.size = fs::file_size(file, ec);
    now.exists = !ec;
    auto it = _stamps.find(file);
    if (it == _stamps.end()) {
        _stamps[file] = now;
        return false;
    }
    if (it->second == now) return false;
    it->second = now;
    // Gone (an editor replacing it) is no edit; back again, or new since the first look, is.
    return now.exists;
}

void LevelHotReload::Poll(Main& main) {
    const std::string levelPath = main.LevelPath();
    if (!levelPath.empty()) Watch(main, levelPath);
    PollMaterials();
}

void LevelHotReload::Watch(Main& main, const std::string& levelPath) {
    auto file = platform::Assets::Resolve(levelPath);
    if (!file) return;
    const fs::path recipe = _recipes.empty() ? fs::path() : _recipes / (NameOf(levelPath) + ".json");
    // Also taken on the very first look, as _levelPath starts empty.
    if (levelPath != _levelPath) {
        // Another level: its files are new to us, and what was bad about the last one is moot.
        _levelPath = levelPath;
        // Material errors stay, since materials are watched whatever level is played; their keys
        // start with "Materials/".
        for (auto it = _bad.begin(); it != _bad.end();)
            it = it->first.rfind("Materials/", 0) == 0 ? std::next(it) : _bad.erase(it);
        // With no source this changes no entry; it rebuilds the shown text after the erasures
        // above.
        Report("", "");
        // Forgetting the stamps makes the next look only remember the files, so edits made while
        // another level was played do not set off a reload.
        _stamps.erase(*file);
        if (!recipe.empty()) _stamps.erase(recipe);
        _goodPath = levelPath;
        _good.reset();
        if (auto text = ReadFile(*file)) {
            std::optional<nlohmann::json> parsed = platform::ParseJson(*text);
            if (parsed && !parsed->is_null())
                _good = std::make_unique<nlohmann::json>(std::move(*parsed));
        }
    }
    // Both files are asked before choosing, so both stamps are up to date. The recipe wins because
    // building it rewrites the level file.
    const bool recipeChanged = !recipe.empty() && Changed(recipe);
    const bool levelChanged = Changed(*file);
    if (recipeChanged) ReloadRecipe(main, levelPath, *file, recipe);
    else if (levelChanged) ReloadLevel(main, levelPath, *file);
}

// Every check on the new text and tree comes before ReplaceLevel, so a bad edit returns with the
// running level untouched. A file caught half written fails here and is tried again when its stamp
// next changes.
void LevelHotReload::ReloadLevel(Main& main, const std::string& levelPath, const fs::path& file) {
    const std::string source = levelPath;
    auto text = ReadFile(file);
    if (!text) return Report(source, file.filename().string() + ": cannot be read");
    std::string parseError;
    std::optional<nlohmann::json> parsed = platform::ParseJson(*text, &parseError);
    if (!parsed) return Report(source, file.filename().string() + ": " + Untagged(parseError));
    nlohmann::json j = std::move(*parsed);
    std::string error;
    auto tree = platform::Prefab::BuildFromJson(j, levelPath, &error);
    // What Main keeps parsed is the old file: the next retry reads the new one.
    platform::Prefab::Forget(levelPath);
    if (!tree) return Report(source, error);
    if (!tree->GetComponent<LevelManager>())
        return Report(source, file.filename().string() + ": the root has no LevelManager");
    bool kept = false;
    if (!main.ReplaceLevel(std::move(tree), &kept)) {
        // The level is ending: the next time it is played it is read from the file.
        platform::Log::Info("Level reload: " + levelPath + " changes when it is played again");
        // The edit is good even though it was not put in now, so it becomes the fallback version.
        _good = std::make_unique<nlohmann::json>(std::move(j));
        return Report(source, "");
    }
    _good = std::make_unique<nlohmann::json>(std::move(j));
    _goodPath = levelPath;
    platform::Log::Info("Level reload: " + levelPath +
                        (kept ? " (the player kept its place)" : " (from the start)"));
    Report(source, "");
}

// Recipe and level report under separate names: a good recipe clears its own error, and
// ReloadLevel then reports on the level it produced.
void LevelHotReload::ReloadRecipe(Main& main, const std::string& levelPath,
                                  const fs::path& prefabFile, const fs::path& recipe) {
    const std::string source = recipe.filename().string();
    auto text = ReadFile(recipe);
    if (!text) return Report(source, source + ": cannot be read");
    std::string error;
    if (!_buildRecipe || !_buildRecipe(*text, NameOf(levelPath), prefabFile, error))
        return Report(source, source + ": " + (_buildRecipe ? error : "no level generator"));
    Report(source, "");
    Changed(prefabFile);  // written just now: taken here, not again on the next look
    ReloadLevel(main, levelPath, prefabFile);
}

void LevelHotReload::PollMaterials() {
    std::vector<fs::path> roots = materialRoots;
    if (roots.empty()) roots.push_back(platform::Assets::Root());
    for (const fs::path& root : roots) {
        std::error_code ec;
        const fs::path folder = root / "Materials";
        if (!fs::is_directory(folder, ec)) continue;
        // The error-code forms end the walk on a folder that cannot be read instead of throwing.
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            if (!Changed(it->path())) continue;
            std::error_code rel;
            // Turns a file such as <root>/Materials/Ball/2.json into "Materials/Ball/2", the path
            // form Reload is given and the key under which errors are kept.
            std::string path =
                fs::relative(it->path(), root, rel).replace_extension().generic_string();
            if (rel) continue;
            std::string error;
            if (!platform::Materials::Reload(path, &error)) {
                Report(path, path + ": " + error);
            } else {
                platform::Log::Info("Material reload: " + path);
                Report(path, "");
            }
        }
    }
}

// Keeps one reason per source and joins them by line. With two bad files, mending one leaves the
// other's reason showing, and mending both gives "". The callback runs only when the joined text
// changes, whereas an error is logged on every call that brings one.
void LevelHotReload::Report(const std::string& source, const std::string& error) {
    if (!source.empty()) {
        if (error.empty())
            _bad.erase(source);
        else
            _bad[source] = error;
    }
    std::string all;
    for (const auto& [s, e] : _bad) all += (all.empty() ? "" : "\n") + e;
    if (!error.empty()) platform::Log::Error("Level reload: " + error);
    if (all == _error) return;
    _error = all;
    if (onError) onError(_error);
}

}  // namespace tumblix
