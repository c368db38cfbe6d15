#pragma once
#include "game/Obstacle.h"
#include "platform/core/Component.h"

namespace tumblix {

// A trap: touching its solid part costs a ball half its number (the smallest ball dies);
// entering its volume (the sea, the catch behind the goal) ends the run, or wins the level
// once past the goal line.
class Trap : public platform::ComponentT<Trap>, public Obstacle {
public:
    static constexpr const char* kTypeName = "Trap";

    void OnBallHit(Ball& ball, const platform::Collision& c) override;
    void OnPlayerEnter(PlayerObj& player, platform::Collider& volume) override;
    void Steer(const PlayerObj& player, std::vector<Steering>& out) const override;
    int SteerOrder() const override { return kSteerTraps; }
};

}  // namespace tumblix
