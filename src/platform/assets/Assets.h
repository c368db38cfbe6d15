#pragma once
// The asset folder: resource paths like "Prefabs/Levels/Level1" map to files below it
// ("assets/Prefabs/Levels/Level1.json"). TUMBLIX_ASSETS overrides where it is; else the
// folder beside the binary, else the installed one (share/games/tumblix beside the
// binary's games folder), else the source tree's.
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Assets {
public:
    static std::filesystem::path Root();
    static void SetRoot(const std::filesystem::path& root);
    // The installed asset folder, found relative to the binary so an installed tree can
    // move; empty when this binary is not installed.
    static std::filesystem::path InstalledRoot();
    // Extra folders searched after the root (the build tree's generated sounds).
    static void AddSearchPath(const std::filesystem::path& folder);

    // The file of a resource path with one of the extensions tried in order
    // (".json", ".txt", ...); none when missing. A path with its extension is taken as is.
    static std::optional<std::filesystem::path> Resolve(
        const std::string& resourcePath,
        const std::vector<std::string>& extensions = {".json", ".txt"});
    // A text asset; none (and an error logged unless quiet) when missing or unreadable.
    static std::optional<std::string> LoadText(const std::string& resourcePath, bool quiet = false);
    // A JSON asset; none and an error naming the file and position when it does not parse.
    static std::optional<nlohmann::json> LoadJson(const std::string& resourcePath);
    static bool Exists(const std::string& resourcePath);
    // Resource paths of the assets directly in a folder ("Prefabs/Levels"), without extension.
    static std::vector<std::string> List(const std::string& folder);
    // Parsed once and shared; none when missing or not JSON (logged).
    static std::shared_ptr<const nlohmann::json> LoadJsonCached(const std::string& resourcePath);
    // Forget cached parsed assets (tests and tools that write assets).
    static void ClearCache();
    // Forget the cached parse of one asset: a big asset used once (a level) need not stay.
    static void Forget(const std::string& resourcePath);
    // Bumped by ClearCache so derived caches (expanded prefabs) know to drop theirs.
    static unsigned CacheGeneration();
};

}  // namespace platform
