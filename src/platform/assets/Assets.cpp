/*
 * Maps resource paths to files below the asset root and any extra folders, and loads them as text
 * or JSON. LoadJson builds on LoadText, which builds on Resolve, so path checks and search order
 * are decided in one place. One process-wide state holds the root, the extra folders and the
 * parsed JSON, guarded by a single mutex. The root is searched for on first use and then kept,
 * unless SetRoot gives one.
 */
#include "platform/assets/Assets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace platform {
namespace {
// The mutex guards all the other fields. It is not recursive, so code that holds it must not call
// Root, Resolve or another method that locks.
struct AssetState {
    std::mutex mutex;
    fs::path root;
    bool rootSet = false;
    std::vector<fs::path> extra;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> jsonCache;
    unsigned generation = 0;
};
AssetState& State() {
    static AssetState s;
    return s;
}

#ifndef TUMBLIX_INSTALLED_ASSETS
#define TUMBLIX_INSTALLED_ASSETS ""
#endif

fs::path ExecutableDir() {
#if defined(__linux__)
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the function falls through to an empty path, which the callers
    // test for.
    if (!ec) return exe.parent_path();
#endif
    return {};
}

// Runs while Root holds the state mutex, so nothing called from here may lock it. The environment
// value and the source folder are returned without a check that they exist; the folder beside the
// binary must be a directory.
fs::path FindRoot() {
    if (const char* env = std::getenv("TUMBLIX_ASSETS"); env && *env) return fs::path(env);
    std::error_code ec;
    fs::path beside = ExecutableDir() / "assets";
    if (!ExecutableDir().empty() && fs::is_directory(beside, ec)) return beside;
    if (fs::path installed = Assets::InstalledRoot(); !installed.empty()) return installed;
    return fs::path(TUMBLIX_SOURCE_ASSETS);
}

// Resource paths are relative and may not climb out of the asset folders.
bool SafeRelative(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
    fs::path rel(p);
    // Compares whole path parts, so "a/../b" is refused while "a..b/c" passes.
    for (const auto& part : rel)
        if (part == "..") return false;
    return true;
}
}  // namespace

fs::path Assets::InstalledRoot() {
    const fs::path relative(TUMBLIX_INSTALLED_ASSETS);
    const fs::path exeDir = ExecutableDir();
    if (relative.empty() || relative.is_absolute() || exeDir.empty()) return {};
    std::error_code ec;
    // Folds "." and ".." parts by text alone, without touching the disk.
    fs::path folder = (exeDir / relative).lexically_normal();
    return fs::is_directory(folder, ec) ? folder : fs::path();
}

fs::path Assets::Root() {
    AssetState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.rootSet) {
        s.root = FindRoot();
        s.rootSet = true;
    }
    return s.root;
}

void Assets::SetRoot(const fs::path& root) {
    AssetState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.root = root;
    s.rootSet = true;
}

void Assets::AddSearchPath(const fs::path& folder) {
    AssetState& s = State();
    // An empty folder would resolve against the working directory.
    if (folder.empty()) return;
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& f : s.extra)
        if (f == folder) return;
    s.extra.push_back(folder);
}

std::optional<fs::path> Assets::Resolve(const std::string& resourcePath,
                                        const std::vector<std::string>& extensions) {
    if (!SafeRelative(resourcePath)) return std::nullopt;
    // Root locks the mutex itself, so it is called before the lock below. Copying the extra
    // folders lets the file checks run unlocked.
    std::vector<fs::path> folders{Root()};
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        folders.insert(folders.end(), State().extra.begin(), State().extra.end());
    }
    std::error_code ec;
    // The folder order outranks the extension order: any match in the root wins over an exact name
    // in an extra folder.
    for (const fs::path& folder : folders) {
        fs::path base = folder / resourcePath;
        if (fs::is_regular_file(base, ec)) return base;
        for (const std::string& ext : extensions) {
            fs::path candidate = base;
            // Appends to the file name without a separator, so "Level1" becomes "Level1.json"; the
            // / operator would make it a subfolder.
            candidate += ext;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

bool Assets::Exists(const std::string& resourcePath) { return Resolve(resourcePath).has_value(); }

std::optional<std::string> Assets::LoadText(const std::string& resourcePath, bool quiet) {
    auto file = Resolve(resourcePath);
    if (!file) {
        if (!quiet) Log::Error("Asset not found: " + resourcePath);
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        if (!quiet) Log::Error("Asset cannot be read: " + file->string());
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<nlohmann::json> Assets::LoadJson(const std::string& resourcePath) {
    auto text = LoadText(resourcePath);
    if (!text) return std::nullopt;
    std::string error;
    auto j = ParseJson(*text, &error);
    if (!j) Log::Error("Asset " + resourcePath + " is not valid JSON: " + error);
    return j;
}

std::vector<std::string> Assets::List(const std::string& folder) {
    std::vector<std::string> out;
    if (!folder.empty() && !SafeRelative(folder)) return out;
    std::error_code ec;
    // Only the root is listed, not the extra folders. A folder that cannot be opened gives an
    // empty list.
    fs::path dir = Root() / folder;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        fs::path p = it->path();
        std::string rel = folder.empty() ? p.stem().string() : folder + "/" + p.stem().string();
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<const nlohmann::json> Assets::LoadJsonCached(const std::string& resourcePath) {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        auto it = State().jsonCache.find(resourcePath);
        if (it != State().jsonCache.end()) return it->second;
    }
    // Loading runs unlocked because LoadJson ends up in Root and Resolve, which take the same
    // mutex. Two threads may therefore parse the same asset; the later result replaces the entry,
    // and both pointers stay usable.
    auto j = LoadJson(resourcePath);
    if (!j) return nullptr;
    auto shared = std::make_shared<const nlohmann::json>(std::move(*j));
    std::lock_guard<std::mutex> lock(State().mutex);
    State().jsonCache[resourcePath] = shared;
    return shared;
}

// Callers that still hold a shared pointer keep their parsed asset; only the cache lets go of it.
void Assets::ClearCache() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().jsonCache.clear();
    State().generation++;
}

void Assets::Forget(const std::string& resourcePath) {
    std::lock_guard<std::mutex> lock(State().mutex);
    // The generation stays as it is, so caches that watch it are not told about this removal.
    State().jsonCache.erase(resourcePath);
}

unsigned Assets::CacheGeneration() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().generation;
}

}  // namespace platform
