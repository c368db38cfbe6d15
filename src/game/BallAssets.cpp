/*
 * Builds sets of ball looks from JSON assets and keeps them by resource path, so callers asking
 * for one path share one object. Load tries the cache first, then reads the JSON and leaves the
 * building to FromJson. Only a finished set is cached, so a path that failed is read again on the
 * next call. ClearCache drops the cache's references, while callers still holding a set keep it
 * alive.
 */
#include "game/BallAssets.h"

#include <map>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Log.h"
#include "platform/render/Materials.h"
#include "platform/render/Sprite.h"

namespace tumblix {
namespace {
std::map<std::string, std::shared_ptr<BallAssets>>& Cache() {
    static std::map<std::string, std::shared_ptr<BallAssets>> cache;
    return cache;
}

std::string FileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::shared_ptr<BallAssets> BallAssets::Load(const std::string& resourcePath) {
    auto it = Cache().find(resourcePath);
    if (it != Cache().end()) return it->second;
    auto json = platform::Assets::LoadJson(resourcePath);
    if (!json) {
        platform::Log::Error("BallAssets missing: " + resourcePath);
        return nullptr;
    }
    auto assets = FromJson(*json, resourcePath);
    if (assets) Cache()[resourcePath] = assets;
    return assets;
}

std::shared_ptr<BallAssets> BallAssets::FromJson(const nlohmann::json& j, const std::string& name) {
    // An entry that is not a string makes get throw, which discards the whole set and not just
    // that entry.
    try {
        auto a = std::make_shared<BallAssets>();
        a->resourcePath = name;
        // Whatever Load returns is kept, so a material's index matches its place in the JSON list.
        for (const auto& m : j.value("materials", nlohmann::json::array()))
            a->materials.push_back(platform::Materials::Load(m.get<std::string>()));
        for (const auto& s : j.value("numSprites", nlohmann::json::array())) {
            std::string path = s.get<std::string>();
            auto sprite = platform::Sprite::Load(path);
            if (!sprite) continue;
            // An unnamed sprite is named after the last part of its path: "Sprites/num_2" gives
            // "num_2".
            if (sprite->name.empty()) sprite->name = FileName(path);
            a->numSprites.push_back(sprite);
        }
        if (j.contains("numberTextPrefab")) {
            std::string error;
            auto tree = platform::Prefab::Build(j["numberTextPrefab"].get<std::string>(), &error);
            // A template that cannot be built is logged but not fatal: the set is still returned,
            // with numberTextPrefab null.
            if (!tree) platform::Log::Error("BallAssets " + name + ": " + error);
            a->numberTextPrefab = std::move(tree);
        }
        return a;
    } catch (const std::exception& e) {
        platform::Log::Exception(e, "BallAssets " + name);
        return nullptr;
    }
}

void BallAssets::ClearCache() { Cache().clear(); }

}  // namespace tumblix
