#pragma once
#include "game/Obstacle.h"
#include "game/PlayerObj.h"
#include "platform/core/Component.h"

namespace tumblix {

// The goal line's volume: past it the ball rolls into the goal holes.
class GoalLine : public platform::ComponentT<GoalLine>, public Obstacle {
public:
    static constexpr const char* kTypeName = "GoalLine";

    void OnPlayerEnter(PlayerObj& player, platform::Collider& volume) override {
        (void)volume;
        player.OnGoalLine();
    }
};

}  // namespace tumblix
