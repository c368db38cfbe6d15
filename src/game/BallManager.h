#pragma once
// Raises the numbers of a level's lying balls to match the player's start number from the
// power gauge.
#include <algorithm>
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
    // How far to raise the balls for a power-gauge level: as far as the player's start
    // number is above 2. From 12 on the player starts one number lower than the gauge
    // (12 starts at 4096 like 11), and balls raised by the whole gauge would never match.
    static int RaiseForGauge(int gauge) { return gauge >= 12 ? gauge - 1 : std::max(0, gauge); }
    // The template for the ball's number, or null.
    const platform::GameObject* GetBallObject(const Numbes& ball) const;

    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace tumblix
