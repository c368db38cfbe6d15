#pragma once
// Raises the numbers of a level's lying balls to match the player's start number from the
// power gauge.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace tumblix {

class Numbes;
class StageSquareSO;

class BallManager : public platform::ComponentT<BallManager> {
public:
    static constexpr const char* kTypeName = "BallManager";

    std::vector<Numbes*> balls;
    std::shared_ptr<StageSquareSO> _asset;
    std::string pattern = "\\d+$";

    void SetLevelUpBalls(int squared);
    // The template for the ball's number, or null.
    const platform::GameObject* GetBallObject(const Numbes& ball) const;

    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace tumblix
