#pragma once
#include "game/Ball.h"
#include "game/Obstacle.h"
#include "platform/core/Component.h"

namespace tumblix {

// A bar across the road: a ball resting on it is told so every physics step.
class Bar : public platform::ComponentT<Bar>, public Obstacle {
public:
    static constexpr const char* kTypeName = "Bar";

    void OnBallStay(Ball& ball, const platform::Collision& c) override {
        (void)c;
        ball.OnCollisionStayBar();
    }
};

}  // namespace tumblix
