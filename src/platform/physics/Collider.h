#pragma once
// Base of the collision shapes. A collider belongs to the nearest enabled RigidBody on its
// object or above it; with none it is static. Enabling and disabling go through
// Component::SetEnabled (or the object's activity).
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsMaterial.h"

namespace platform {

class RigidBody;
struct PhysicsShape;

class Collider : public Component {
public:
    bool isTrigger = false;
    // Null: the default surface (friction 0.6, no bounce).
    std::shared_ptr<PhysicsMaterial> material;

    RigidBody* attachedRigidbody() const;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Values that decide the Bullet shape; a change makes the world rebuild it.
    struct ShapeKey {
        float v[6] = {0, 0, 0, 0, 0, 0};
        const void* mesh = nullptr;
        uint32_t version = 0;
        bool operator==(const ShapeKey&) const = default;
    };
    virtual ShapeKey Key() const = 0;
    // Builds the shape for the given world scale; false (with a logged error naming the
    // object) when the collider cannot take part.
    virtual bool BuildShape(PhysicsShape& out, Vec3 scale) const = 0;
    // Shape origin in the collider object's local space.
    virtual Vec3 LocalCenter() const { return {}; }
    // Mesh colliders never join a body's compound shape.
    virtual bool IsStaticOnly() const { return false; }

private:
    friend class PhysicsWorld;
    friend class PhysicsWorldImpl;
    uint32_t _serial = 0;
};

}  // namespace platform
