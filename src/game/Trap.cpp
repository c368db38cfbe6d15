/*
 * Passes contact with a trap on to the ball or player: a solid hit causes damage, while entering a
 * volume calls FallIn. Steer reports the solid colliders as things to avoid.
 */
#include "game/Trap.h"

#include <algorithm>

#include "game/PlayerObj.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace tumblix {

void Trap::OnBallHit(Ball& ball, const platform::Collision& c) { ball.TakeDamage(c.collider); }

void Trap::OnPlayerEnter(PlayerObj& player, platform::Collider& volume) {
    (void)volume;
    player.FallIn(gameObject());
}

void Trap::Steer(const PlayerObj& player, std::vector<Steering>& out) const {
    const platform::GameObject* g = gameObject();
    if (g->destroyed()) return;
    // Only the solid part is in the way; the volumes lie below the road.
    for (auto& c : g->components()) {
        auto* col = platform::ComponentCast<platform::Collider>(c.get());
        if (!col || !col->enabled() || col->isTrigger) continue;
        // The half width is at least 0.8: an x scale of 1 gives 0.8, a scale of 4 gives 2.
        float half = std::max(0.8f, g->transform().lossyScale().x * 0.5f);
        // The penalty is stronger at log number 1 or below, where a hit is fatal.
        out.push_back({col->transform().position(), half, player.logNumber <= 1 ? -40.0f : -12.0f});
    }
}

}  // namespace tumblix
