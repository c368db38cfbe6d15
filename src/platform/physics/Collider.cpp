#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

RigidBody* Collider::attachedRigidbody() const { return PhysicsWorld::Get().AttachedBodyOf(this); }

void Collider::Reflect(FieldVisitor& v) {
    v("isTrigger", isTrigger);
    const nlohmann::json* j = v.ValueFor("material");
    if (!j) return;
    if (j->is_null()) {
        material.reset();
        return;
    }
    if (!j->is_object()) {
        v.TypeError("material", "an object with dynamicFriction, staticFriction and bounciness");
        return;
    }
    auto m = std::make_shared<PhysicsMaterial>();
    try {
        m->name = j->value("name", std::string());
        m->dynamicFriction = j->value("dynamicFriction", m->dynamicFriction);
        m->staticFriction = j->value("staticFriction", m->staticFriction);
        m->bounciness = j->value("bounciness", m->bounciness);
    } catch (const std::exception&) {
        v.TypeError("material", "numbers for dynamicFriction, staticFriction and bounciness");
        return;
    }
    material = std::move(m);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }
void Collider::OnDestroy() { PhysicsWorld::Get().RemoveCollider(this); }

}  // namespace platform
