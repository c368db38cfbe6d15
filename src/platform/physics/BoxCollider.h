#pragma once
#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public ComponentT<BoxCollider, Collider> {
public:
    static constexpr const char* kTypeName = "BoxCollider";
    // Full edge lengths in the object's local space.
    Vec3 size{1, 1, 1};
    Vec3 center;

    void Reflect(FieldVisitor& v) override;
    ShapeKey Key() const override;
    bool BuildShape(PhysicsShape& out, Vec3 scale) const override;
    Vec3 LocalCenter() const override { return center; }
};

}  // namespace platform
