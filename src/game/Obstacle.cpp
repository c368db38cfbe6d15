#include "game/Obstacle.h"

#include <cstddef>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"

namespace tumblix {

Obstacle* Obstacle::Cast(platform::Component* c) {
    if (!c) return nullptr;
    // The autoplayer asks every component of the scene each frame, and a cross-cast walks
    // the class tree comparing names. A type slot names one complete type, in which the
    // Obstacle part sits at a fixed offset: found once per type, then added.
    const int slot = c->TypeSlot();
    if (slot < 0) return dynamic_cast<Obstacle*>(c);
    constexpr std::ptrdiff_t kUnknown = PTRDIFF_MIN, kNone = PTRDIFF_MAX;
    thread_local std::vector<std::ptrdiff_t> offsets;
    if (static_cast<size_t>(slot) >= offsets.size()) offsets.resize(slot + 1, kUnknown);
    std::ptrdiff_t& offset = offsets[static_cast<size_t>(slot)];
    if (offset == kUnknown) {
        Obstacle* o = dynamic_cast<Obstacle*>(c);
        offset = o ? reinterpret_cast<char*>(o) - reinterpret_cast<char*>(c) : kNone;
    }
    if (offset == kNone) return nullptr;
    return reinterpret_cast<Obstacle*>(reinterpret_cast<char*>(c) + offset);
}

Obstacle* Obstacle::On(const platform::GameObject* g) {
    if (!g) return nullptr;
    for (auto& c : g->components())
        if (Obstacle* o = Cast(c.get())) return o;
    return nullptr;
}

namespace {

Obstacle* OfBodyOrAbove(const platform::RigidBody* body, const platform::GameObject* object) {
    if (body)
        if (Obstacle* o = Obstacle::On(body->gameObject())) return o;
    for (const platform::GameObject* g = object; g; g = g->parent())
        if (Obstacle* o = Obstacle::On(g)) return o;
    return nullptr;
}

}  // namespace

Obstacle* Obstacle::Of(const platform::Collision& c) {
    return OfBodyOrAbove(c.rigidbody, c.gameObject);
}

Obstacle* Obstacle::Of(const platform::Collider* collider) {
    if (!collider) return nullptr;
    return OfBodyOrAbove(collider->attachedRigidbody(), collider->gameObject());
}

}  // namespace tumblix
