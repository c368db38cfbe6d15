/*
 * Raises a goal hole's floor towards its trigger volume and exposes its number and both colliders
 * by name.
 */
#include "game/GoalHole.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace tumblix {

void GoalHole::FillHole() {
    if (!bottomCollider || !triggerCollider) return;
    platform::Transform& floor = bottomCollider->transform();
    platform::Vec3 p = floor.localPosition();
    // Both heights are local: a trigger at 0.5 puts the floor at 0.4.
    p.y = triggerCollider->transform().localPosition().y - 0.1f;
    floor.SetLocalPosition(p);
}

void GoalHole::Reflect(platform::FieldVisitor& v) {
    v("number", number);
    v("bottomCollider", bottomCollider);
    v("triggerCollider", triggerCollider);
}

}  // namespace tumblix
