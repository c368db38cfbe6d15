#pragma once
// A shared set of ball looks: materials and number pictures by log number and the 3D text
// template used where no picture exists. Loaded once per resource path and shared:
//   { "materials": ["Materials/24/2", ...], "numSprites": ["Sprites/num_2", ...],
//     "numberTextPrefab": "Prefabs/Balls/NumberText" }
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {
class Material;
class Sprite;
}  // namespace platform

namespace tumblix {

class BallAssets {
public:
    std::vector<std::shared_ptr<platform::Material>> materials;
    std::vector<std::shared_ptr<platform::Sprite>> numSprites;
    // Built once, never in a scene; balls take copies.
    std::shared_ptr<platform::GameObject> numberTextPrefab;
    std::string resourcePath;

    // Null (logged) when missing or malformed.
    static std::shared_ptr<BallAssets> Load(const std::string& resourcePath);
    static std::shared_ptr<BallAssets> FromJson(const nlohmann::json& j, const std::string& name);
    static void ClearCache();
};

}  // namespace tumblix
