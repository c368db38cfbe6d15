#include "platform/physics/RaycastRow.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "PhysicsWorldImpl.h"

namespace platform {
namespace {

// How far the row's search box reaches past the row, so that origins a rounding away
// from it still use the row.
constexpr float kRowSlack = 0.25f;

}  // namespace

struct RaycastRow::Mesh {
    // A leaf of the mesh's tree that the row's box reaches, with its triangle as the tree's
    // ray test reads it.
    struct Leaf {
        unsigned short qlo[3], qhi[3];
        btVector3 bounds[2];  // the quantized box, unquantized once
        btVector3 v[3];
        int part, index;
    };
    const btCollisionObject* object = nullptr;
    btTransform toLocal;  // the inverse of the object's pose, as the ray test computes it
    const btQuantizedBvh* bvh = nullptr;  // null: the mesh takes the full search
    btVector3 lo, hi;                     // the row's box, in the mesh's space
    std::vector<Leaf> leaves;             // in the tree's order
    // The leaves again, cut into stretches along the row, each in the tree's order: a ray
    // within one stretch need not look at the others' leaves.
    static constexpr int kStretches = 16;
    int axis = 0;
    int stretchFrom = 0, stretchWidth = 1;
    std::vector<int> stretch[kStretches];
    int StretchOf(int q) const {
        return std::clamp((q - stretchFrom) / stretchWidth, 0, kStretches - 1);
    }
};

// The callback Raycast uses, except that meshes are answered from the row.
struct RowProbe : btCollisionWorld::ClosestRayResultCallback {
    RowProbe(const btVector3& from, const btVector3& to, RaycastRow* row)
        : ClosestRayResultCallback(from, to), row(row) {}
    RaycastRow* row;
    int childIndex = -1;
    bool fellBack = false;  // some mesh took its full search

    bool needsCollision(btBroadphaseProxy* p) const override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
        if (!ClosestRayResultCallback::needsCollision(p)) return false;
        if (o->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return true;
        // Bullet calls this in its own visiting order just before it would test the
        // object, so answering here keeps the order the closest hit depends on.
        return !const_cast<RowProbe*>(this)->CastMesh(o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }

    // What the world's ray test does for a mesh, over the row's leaves.
    struct Bridge : btTriangleRaycastCallback {
        Bridge(const btVector3& from, const btVector3& to, RowProbe* result,
               const btCollisionObject* object, const btTransform& toWorld)
            : btTriangleRaycastCallback(from, to, result->m_flags),
              result(result),
              object(object),
              toWorld(toWorld) {}
        btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part,
                           int index) override {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = part;
            info.m_triangleIndex = index;
            btVector3 normalWorld = toWorld.getBasis() * normalLocal;
            btCollisionWorld::LocalRayResult r(object, &info, normalWorld, fraction);
            return result->addSingleResult(r, true);
        }
        RowProbe* result;
        const btCollisionObject* object;
        btTransform toWorld;
    };

    // False when the ray leaves the row: Bullet then searches the whole mesh.
    bool CastMesh(const btCollisionObject* o) {
        RaycastRow::Mesh& m = row->MeshOf(o);
        const btTransform& toWorld = o->getWorldTransform();
        btVector3 from = m.toLocal * m_rayFromWorld;
        btVector3 to = m.toLocal * m_rayToWorld;
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        bool inside = m.bvh != nullptr;
        for (int k = 0; k < 3 && inside; ++k) inside = lo[k] >= m.lo[k] && hi[k] <= m.hi[k];
        if (!inside) {
            fellBack = true;
            return false;
        }
        // The tree's ray walk, leaf by leaf: it reaches exactly the leaves that pass these
        // two tests, since every box above a leaf holds the leaf's box and both tests only
        // grow with the box. Same steps, same rounding.
        unsigned short qlo[3], qhi[3];
        m.bvh->quantizeWithClamp(qlo, lo, 0);
        m.bvh->quantizeWithClamp(qhi, hi, 1);
        btVector3 dir = to - from;
        dir.normalize();
        const btScalar lambdaMax = dir.dot(to - from);
        btVector3 inv;
        unsigned sign[3];
        for (int k = 0; k < 3; ++k) {
            inv[k] = dir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[k];
            sign[k] = inv[k] < 0.0;
        }
        Bridge bridge(from, to, this, o, toWorld);
        bridge.m_hitFraction = m_closestHitFraction;
        auto test = [&](RaycastRow::Mesh::Leaf& leaf) {
            if (!testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, leaf.qlo, leaf.qhi)) return;
            btScalar param = 1.0;
            if (!btRayAabb2(from, inv, sign, leaf.bounds, param, 0.0f, lambdaMax)) return;
            bridge.processTriangle(leaf.v, leaf.part, leaf.index);
        };
        // A leaf that meets the ray's box shares its stretch along the row.
        const int s0 = m.StretchOf(qlo[m.axis]), s1 = m.StretchOf(qhi[m.axis]);
        if (s0 == s1) {
            for (int i : m.stretch[s0]) test(m.leaves[size_t(i)]);
        } else {
            for (RaycastRow::Mesh::Leaf& leaf : m.leaves) test(leaf);
        }
        return true;
    }
};

RaycastRow::RaycastRow(PhysicsWorld& world, Vec3 rowFrom, Vec3 rowTo, Vec3 direction,
                       float maxDistance)
    : _world(world),
      _rowFrom(rowFrom),
      _rowTo(rowTo),
      _direction(direction),
      _maxDistance(maxDistance) {}

RaycastRow::~RaycastRow() = default;

void RaycastRow::MoveTo(Vec3 rowFrom, Vec3 rowTo) {
    _rowFrom = rowFrom;
    _rowTo = rowTo;
    _used = 0;
    _gathered = false;
}

void RaycastRow::GatherObjects() {
    _gathered = true;
    _objects.clear();
    Vec3 d = Normalize(_direction);
    float len = std::isfinite(_maxDistance) ? std::max(0.0f, _maxDistance) : 1e6f;
    const Vec3 corners[4] = {_rowFrom, _rowTo, _rowFrom + d * len, _rowTo + d * len};
    for (int k = 0; k < 3; ++k) _lo[k] = _hi[k] = (&corners[0].x)[k];
    for (const Vec3& c : corners)
        for (int k = 0; k < 3; ++k) {
            _lo[k] = std::min(_lo[k], (&c.x)[k]);
            _hi[k] = std::max(_hi[k], (&c.x)[k]);
        }
    for (int k = 0; k < 3; ++k) _lo[k] -= kRowSlack, _hi[k] += kRowSlack;
    // Both trees as the broadphase's ray test walks them: the moving set, then the fixed
    // one, each depth first from the second child.
    btDbvtBroadphase& broadphase = *_world.impl().broadphase;
    std::vector<const btDbvtNode*> stack;
    for (const btDbvt& set : broadphase.m_sets) {
        if (!set.m_root) continue;
        stack.assign(1, set.m_root);
        while (!stack.empty()) {
            const btDbvtNode* node = stack.back();
            stack.pop_back();
            const btVector3 &lo = node->volume.Mins(), &hi = node->volume.Maxs();
            bool meets = true;
            for (int k = 0; k < 3 && meets; ++k) meets = lo[k] <= _hi[k] && hi[k] >= _lo[k];
            if (!meets) continue;
            if (node->isinternal()) {
                stack.push_back(node->childs[0]);
                stack.push_back(node->childs[1]);
            } else {
                _objects.push_back(node);
            }
        }
    }
}

RaycastRow::Mesh& RaycastRow::MeshOf(const btCollisionObject* object) {
    // A row meets a handful of meshes at most.
    for (size_t i = 0; i < _used; ++i)
        if (_meshes[i]->object == object) return *_meshes[i];
    if (_used == _meshes.size()) _meshes.push_back(std::make_unique<Mesh>());
    Mesh& m = *_meshes[_used++];
    m.object = object;
    m.bvh = nullptr;
    m.leaves.clear();
    for (std::vector<int>& s : m.stretch) s.clear();
    auto* shape = static_cast<const btBvhTriangleMeshShape*>(object->getCollisionShape());
    btOptimizedBvh* bvh = const_cast<btBvhTriangleMeshShape*>(shape)->getOptimizedBvh();
    const btStridingMeshInterface* mesh = shape->getMeshInterface();
    if (!bvh || !bvh->isQuantized() || !mesh) return m;

    m.toLocal = object->getWorldTransform().inverse();
    const btTransform& toLocal = m.toLocal;
    Vec3 d = Normalize(_direction);
    float len = std::isfinite(_maxDistance) ? std::max(0.0f, _maxDistance) : 1e6f;
    const Vec3 corners[4] = {_rowFrom, _rowTo, _rowFrom + d * len, _rowTo + d * len};
    m.lo = m.hi = toLocal * ToBt(corners[0]);
    for (const Vec3& c : corners) {
        btVector3 p = toLocal * ToBt(c);
        m.lo.setMin(p);
        m.hi.setMax(p);
    }
    const btVector3 slack(kRowSlack, kRowSlack, kRowSlack);
    m.lo -= slack;
    m.hi += slack;

    // The leaves whose boxes meet the row's: a ray inside the row meets no others.
    unsigned short qlo[3], qhi[3];
    bvh->quantizeWithClamp(qlo, m.lo, 0);
    bvh->quantizeWithClamp(qhi, m.hi, 1);
    const QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    if (nodes.size() == 0) return m;
    const int end = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    const btVector3& scaling = mesh->getScaling();
    int lockedPart = -1;
    const unsigned char *vertices = nullptr, *indices = nullptr;
    int vertexCount = 0, stride = 0, indexStride = 0, faces = 0;
    PHY_ScalarType type = PHY_FLOAT, indexType = PHY_INTEGER;
    bool ok = true;
    for (int i = 0; i < end && ok;) {
        const btQuantizedBvhNode& n = nodes[i];
        bool overlap = testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, n.m_quantizedAabbMin,
                                                             n.m_quantizedAabbMax);
        if (!n.isLeafNode()) {
            i += overlap ? 1 : n.getEscapeIndex();
            continue;
        }
        ++i;
        if (!overlap) continue;
        Mesh::Leaf leaf;
        std::copy(n.m_quantizedAabbMin, n.m_quantizedAabbMin + 3, leaf.qlo);
        std::copy(n.m_quantizedAabbMax, n.m_quantizedAabbMax + 3, leaf.qhi);
        leaf.bounds[0] = bvh->unQuantize(leaf.qlo);
        leaf.bounds[1] = bvh->unQuantize(leaf.qhi);
        leaf.part = n.getPartId();
        leaf.index = n.getTriangleIndex();
        if (leaf.part != lockedPart) {
            if (lockedPart >= 0) mesh->unLockReadOnlyVertexBase(lockedPart);
            mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, type, stride, &indices,
                                                   indexStride, faces, indexType, leaf.part);
            lockedPart = leaf.part;
        }
        if (type != PHY_FLOAT || indexType != PHY_INTEGER || leaf.index >= faces) {
            ok = false;
            break;
        }
        // As the tree's ray test reads a triangle: last vertex first, times the scaling.
        const auto* face =
            reinterpret_cast<const unsigned int*>(indices + leaf.index * indexStride);
        for (int j = 2; j >= 0; --j) {
            const auto* p = reinterpret_cast<const float*>(vertices + face[j] * stride);
            leaf.v[j] =
                btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
        }
        m.leaves.push_back(leaf);
    }
    if (lockedPart >= 0) mesh->unLockReadOnlyVertexBase(lockedPart);
    if (!ok) {
        m.leaves.clear();
        return m;
    }
    m.bvh = bvh;
    // Stretches along the local axis the row runs most along.
    btVector3 run = toLocal * ToBt(_rowTo) - toLocal * ToBt(_rowFrom);
    m.axis = run.absolute().maxAxis();
    m.stretchFrom = qlo[m.axis];
    m.stretchWidth =
        std::max(1, (int(qhi[m.axis]) - int(qlo[m.axis]) + Mesh::kStretches) / Mesh::kStretches);
    for (size_t i = 0; i < m.leaves.size(); ++i) {
        const Mesh::Leaf& leaf = m.leaves[i];
        int from = m.StretchOf(std::max(leaf.qlo[m.axis], qlo[m.axis]));
        int to = m.StretchOf(std::min(leaf.qhi[m.axis], qhi[m.axis]));
        for (int k = from; k <= to; ++k) m.stretch[k].push_back(int(i));
    }
    return m;
}

bool RaycastRow::Cast(Vec3 origin, RaycastHit& hit) {
    // The same checks and the same ray as PhysicsWorld::Raycast.
    Vec3 d = Normalize(_direction);
    float maxDistance = _maxDistance;
    if (!IsFinite(origin) || SqrLength(d) == 0 || !(maxDistance > 0)) return false;
    if (!std::isfinite(maxDistance)) maxDistance = 1e6f;
    btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
    RowProbe cb(from, to, this);
    if (!_gathered) GatherObjects();
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k)
        inside = std::min(from[k], to[k]) >= _lo[k] && std::max(from[k], to[k]) <= _hi[k];
    if (!inside) {
        _world.impl().world->rayTest(from, to, cb);
    } else {
        // The world's ray test over the row's leaves: the broadphase reaches exactly the
        // leaves whose boxes pass this test, as every box above a leaf holds it, and hands
        // each to the same per-object test.
        btVector3 dir = to - from;
        dir.normalize();
        btVector3 inv;
        unsigned sign[3];
        for (int k = 0; k < 3; ++k) {
            inv[k] = dir[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[k];
            sign[k] = inv[k] < 0.0;
        }
        const btScalar lambdaMax = dir.dot(to - from);
        btTransform fromT, toT;
        fromT.setIdentity();
        fromT.setOrigin(from);
        toT.setIdentity();
        toT.setOrigin(to);
        for (const void* leaf : _objects) {
            const auto* node = static_cast<const btDbvtNode*>(leaf);
            btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
            btScalar tmin = 1.0f;
            if (!btRayAabb2(from, inv, sign, bounds, tmin, 0.0f, lambdaMax)) continue;
            if (cb.m_closestHitFraction == btScalar(0.0f)) continue;
            auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (cb.needsCollision(object->getBroadphaseHandle()))
                btCollisionWorld::rayTestSingle(fromT, toT, object, object->getCollisionShape(),
                                                object->getWorldTransform(), cb);
        }
    }
    if (!inside || cb.fellBack) ++_fallbacks;
    if (!cb.hasHit()) return false;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = HitCollider(cb.m_collisionObject, cb.childIndex);
    return true;
}

}  // namespace platform
