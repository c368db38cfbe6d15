#pragma once
// Many rays with one direction and length whose origins lie on one segment: a row of
// ground probes across a road. The broadphase and each triangle mesh under the row are
// searched once for what the row can reach, and each ray then tests only that, instead
// of walking the whole trees per ray. Every answer is the one PhysicsWorld::Raycast gives:
// the same objects in the same order, the same triangles in the same order, the same
// arithmetic; a ray that strays outside the row falls back to the full search.
// Valid while nothing in the world moves or changes: make one per scan, MoveTo per row.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/RaycastHit.h"

class btCollisionObject;

namespace platform {

class PhysicsWorld;

class RaycastRow {
public:
    RaycastRow(PhysicsWorld& world, Vec3 rowFrom, Vec3 rowTo, Vec3 direction, float maxDistance);
    ~RaycastRow();
    RaycastRow(const RaycastRow&) = delete;
    RaycastRow& operator=(const RaycastRow&) = delete;

    // As world.Raycast(origin, direction, maxDistance, hit).
    bool Cast(Vec3 origin, RaycastHit& hit);
    // Another row, with the same direction and length; the storage is kept for it.
    void MoveTo(Vec3 rowFrom, Vec3 rowTo);

    // Rays that took the full search of the world or of a mesh (tests: none for origins on
    // the row).
    int fallbacks() const { return _fallbacks; }

    struct Mesh;

private:
    friend struct RowProbe;
    Mesh& MeshOf(const btCollisionObject* object);
    void GatherObjects();

    PhysicsWorld& _world;
    Vec3 _rowFrom, _rowTo, _direction;
    float _maxDistance;
    // The meshes this row has met (the first _used), and spare ones from earlier rows.
    std::vector<std::unique_ptr<Mesh>> _meshes;
    size_t _used = 0;
    // The broadphase leaves whose boxes meet the row's, in the order its ray test visits
    // them; gathered at the row's first ray.
    std::vector<const void*> _objects;
    bool _gathered = false;
    float _lo[3] = {}, _hi[3] = {};  // the row's box in the world
    int _fallbacks = 0;
};

}  // namespace platform
