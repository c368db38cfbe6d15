#pragma once
#include "game/Obstacle.h"
#include "game/PlayerObj.h"
#include "platform/core/Component.h"

namespace tumblix {

// The volume near the end of an endless road piece: crossing it lays the next piece.
class EndLine : public platform::ComponentT<EndLine>, public Obstacle {
public:
    static constexpr const char* kTypeName = "EndLine";

    void OnPlayerEnter(PlayerObj& player, platform::Collider& volume) override {
        player.ReachEndLine(volume);
    }
};

}  // namespace tumblix
