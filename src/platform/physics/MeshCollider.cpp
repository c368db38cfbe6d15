/*
 * Turns a triangle mesh into a Bullet collision shape. BuildShape copies the indices and vertices
 * into the PhysicsShape, checking each one, then stacks Bullet's mesh interface, the triangle
 * shape and, if needed, a scaled wrapper on those copies. Bad input is logged and returns false,
 * which can leave the copies partly filled, so the output is usable only after true.
 */
#include "platform/physics/MeshCollider.h"

#include <cmath>

#include "LinkedTriangleMeshShape.h"
#include "PhysicsShape.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace platform {

// Pairs the mesh's address with its version, so a changed version gives a different key though the
// pointer is the same. No mesh gives null and 0.
Collider::ShapeKey MeshCollider::Key() const {
    ShapeKey k;
    k.mesh = _mesh.get();
    k.version = _mesh ? _mesh->version : 0;
    return k;
}

bool MeshCollider::BuildShape(PhysicsShape& out, Vec3 scale) const {
    const std::string& name = gameObject()->name;
    if (!_mesh || _mesh->TriangleCount() == 0) {
        Log::Error("MeshCollider on " + name + " has no triangles; it is left out");
        return false;
    }
    const MeshData& m = *_mesh;
    size_t count = m.TriangleCount() * 3;
    out.indices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (m.indices[i] >= m.positions.size()) {
            Log::Error("MeshCollider on " + name +
                       " has a triangle index past its vertices; it is left out");
            return false;
        }
        out.indices.push_back(m.indices[i]);
    }
    out.vertices.reserve(m.positions.size() * 3);
    for (Vec3 p : m.positions) {
        if (!IsFinite(p)) {
            Log::Error("MeshCollider on " + name +
                       " has a vertex that is not a number; it is left out");
            return false;
        }
        out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
    }
    if (!IsFinite(scale)) {
        Log::Error("MeshCollider on " + name + " has a scale that is not a number; it is left out");
        return false;
    }
    // Bullet keeps these pointers and does not copy the data, so both vectors must be complete
    // here and must not be resized while the shape lives. With 12 indices this passes 4 triangles.
    out.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        int(count / 3), out.indices.data(), int(3 * sizeof(int)), int(m.positions.size()),
        out.vertices.data(), int(3 * sizeof(btScalar)));
    auto linked = std::make_unique<LinkedTriangleMeshShape>(out.meshInterface.get());
    // Inner-edge data for smooth rolling across triangle seams.
    out.edgeInfo = std::make_unique<btTriangleInfoMap>();
    linked->GenerateEdgeInfo(out.edgeInfo.get());
    out.bvh = std::move(linked);
    // The scaled shape only refers to the one in bvh, which has to outlive it.
    if (scale == Vec3::One())
        out.shape = nullptr;
    else
        out.shape = std::make_unique<btScaledBvhTriangleMeshShape>(
            out.bvh.get(), btVector3(scale.x, scale.y, scale.z));
    if (!out.shape) {
        // Unscaled: the mesh shape itself; keep ownership in one place.
        out.shape = std::move(out.bvh);
    }
    out.isMesh = true;
    return true;
}

}  // namespace platform
