#pragma once
#include "game/Obstacle.h"
#include "game/PlayerObj.h"
#include "platform/core/Component.h"

namespace tumblix {

// On each "Clear" volume of the goal: the number of the hole it belongs to.
class GoalCollider : public platform::ComponentT<GoalCollider>, public Obstacle {
public:
    static constexpr const char* kTypeName = "GoalCollider";
    int index = 0;

    void Reflect(platform::FieldVisitor& v) override { v("index", index); }
    void OnPlayerEnter(PlayerObj& player, platform::Collider& volume) override {
        player.EnterGoalSlot(index, volume);
    }
};

}  // namespace tumblix
