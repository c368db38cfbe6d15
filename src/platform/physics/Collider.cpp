/*
 * Ties a collider to the physics world as it is enabled, disabled and destroyed, and reads its
 * trigger flag and surface material from JSON.
 */
#include "platform/physics/Collider.h"

#include "platform/core/FieldJson.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

RigidBody* Collider::attachedRigidbody() const { return PhysicsWorld::Get().AttachedBodyOf(this); }

void Collider::Reflect(FieldVisitor& v) {
    v("isTrigger", isTrigger);
    // The reader returns null on success, otherwise a text saying what it expected.
    v.Value("material", &material, [](const FieldSource& source, void* field) -> const char* {
        const nlohmann::json& j = source.json;
        auto& material = *static_cast<std::shared_ptr<PhysicsMaterial>*>(field);
        if (j.is_null()) {
            material.reset();
            return nullptr;
        }
        if (!j.is_object()) return "an object with dynamicFriction, staticFriction and bounciness";
        // Filled apart from the field and moved in last, so bad data leaves the old material in
        // place; absent keys keep the defaults.
        auto m = std::make_shared<PhysicsMaterial>();
        try {
            m->name = j.value("name", std::string());
            m->dynamicFriction = j.value("dynamicFriction", m->dynamicFriction);
            m->staticFriction = j.value("staticFriction", m->staticFriction);
            m->bounciness = j.value("bounciness", m->bounciness);
        } catch (const std::exception&) {
            // value() throws when a key is present with the wrong type.
            return "numbers for dynamicFriction, staticFriction and bounciness";
        }
        material = std::move(m);
        return nullptr;
    });
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }
// Removed here too, so that the world keeps no pointer to a destroyed collider.
void Collider::OnDestroy() { PhysicsWorld::Get().RemoveCollider(this); }

}  // namespace platform
