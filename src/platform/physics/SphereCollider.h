/*
 * A collider whose built shape carries only the scaled radius; its centre is handed over
 * separately through LocalCenter.
 */
#pragma once
#include "platform/physics/Collider.h"

namespace platform {

class SphereCollider : public ComponentT<SphereCollider, Collider> {
public:
    static constexpr const char* kTypeName = "SphereCollider";
    float radius = 0.5f;
    Vec3 center;

    void Reflect(FieldVisitor& v) override;
    ShapeKey Key() const override;
    bool BuildShape(PhysicsShape& out, Vec3 scale) const override;
    Vec3 LocalCenter() const override { return center; }
};

}  // namespace platform
