#pragma once
#include "game/Ball.h"
#include "game/Obstacle.h"
#include "platform/core/Component.h"

namespace platform {
class Collider;
}

namespace tumblix {

// One hole of the goal stage: its number, its floor and the volume inside it. A ball
// knocking on its blocks sounds the hole's note.
class GoalHole : public platform::ComponentT<GoalHole>, public Obstacle {
public:
    static constexpr const char* kTypeName = "GoalHole";
    int number = 0;
    platform::Collider* bottomCollider = nullptr;
    platform::Collider* triggerCollider = nullptr;

    int Number() const { return number; }
    // The floor comes up to just below the hole's volume.
    void FillHole();

    void OnBallHit(Ball& ball, const platform::Collision& c) override {
        (void)c;
        ball.OnCollideGoalHole(this);
    }

    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace tumblix
