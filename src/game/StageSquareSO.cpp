/*
 * Builds a set of ball looks from a JSON asset and shares it by resource path. Load returns the
 * cached object if there is one; otherwise it reads the material, the assets and the ball
 * templates, each of them optional.
 */
#include "game/StageSquareSO.h"

#include <map>
#include <nlohmann/json.hpp>

#include "game/BallAssets.h"
#include "platform/assets/Assets.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Log.h"
#include "platform/render/Materials.h"

namespace tumblix {
namespace {
std::map<std::string, std::shared_ptr<StageSquareSO>>& Cache() {
    static std::map<std::string, std::shared_ptr<StageSquareSO>> cache;
    return cache;
}
}  // namespace

std::shared_ptr<StageSquareSO> StageSquareSO::Load(const std::string& resourcePath) {
    auto it = Cache().find(resourcePath);
    if (it != Cache().end()) return it->second;
    auto j = platform::Assets::LoadJson(resourcePath);
    // Failures return null and are not cached, so a later call with the same path tries again.
    if (!j) {
        platform::Log::Error("StageSquareSO missing: " + resourcePath);
        return nullptr;
    }
    try {
        auto so = std::make_shared<StageSquareSO>();
        if (j->contains("_BallMaterial"))
            so->_BallMaterial = platform::Materials::Load((*j)["_BallMaterial"].get<std::string>());
        if (j->contains("_Assets"))
            so->_Assets = BallAssets::Load((*j)["_Assets"].get<std::string>());
        for (const auto& p : j->value("_BallObjects", nlohmann::json::array())) {
            std::string error;
            auto tree = platform::Prefab::Build(p.get<std::string>(), &error);
            if (!tree) {
                platform::Log::Error("StageSquareSO " + resourcePath + ": " + error);
                // A template that fails to build is skipped, so a position in _BallObjects may
                // differ from its position in the JSON.
                continue;
            }
            so->_BallObjects.push_back(std::move(tree));
        }
        // Stored only once complete: a wrongly typed JSON value throws before this point and
        // leaves no partial entry.
        Cache()[resourcePath] = so;
        return so;
    } catch (const std::exception& e) {
        platform::Log::Exception(e, "StageSquareSO " + resourcePath);
        return nullptr;
    }
}

// Drops only the cache's references; sets still held elsewhere stay alive.
void StageSquareSO::ClearCache() { Cache().clear(); }

}  // namespace tumblix
