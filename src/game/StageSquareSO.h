#pragma once
// The looks a level's balls switch to when the power gauge raises them:
//   { "_BallMaterial": "Materials/BallBase", "_Assets": "BallAssets/Default",
//     "_BallObjects": ["Prefabs/Balls/Ball2", ...] }
// Each template's object name ends in its number.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {
class Material;
}

namespace tumblix {

class BallAssets;

class StageSquareSO {
public:
    std::shared_ptr<platform::Material> _BallMaterial;
    std::shared_ptr<BallAssets> _Assets;
    std::vector<std::shared_ptr<platform::GameObject>> _BallObjects;

    static std::shared_ptr<StageSquareSO> Load(const std::string& resourcePath);
    static void ClearCache();
};

}  // namespace tumblix
