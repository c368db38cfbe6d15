#pragma once
// A static triangle mesh (the road, the goal stage). On an object under a RigidBody it
// follows the body but never pushes back.
#include <memory>

#include "platform/core/MeshData.h"
#include "platform/physics/Collider.h"

namespace platform {

class MeshCollider : public ComponentT<MeshCollider, Collider> {
public:
    static constexpr const char* kTypeName = "MeshCollider";

    void SetMesh(std::shared_ptr<const MeshData> mesh) { _mesh = std::move(mesh); }
    std::shared_ptr<const MeshData> mesh() const { return _mesh; }

    ShapeKey Key() const override;
    bool BuildShape(PhysicsShape& out, Vec3 scale) const override;
    bool IsStaticOnly() const override { return true; }

private:
    std::shared_ptr<const MeshData> _mesh;
};

}  // namespace platform
