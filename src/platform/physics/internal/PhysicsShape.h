#pragma once
// Internal: a Bullet shape with whatever it points into (mesh arrays, edge info).
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

namespace platform {

struct PhysicsShape {
    // Declared so that shapes go before the arrays they read.
    std::vector<int> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;  // the shape wraps it when scaled
    std::unique_ptr<btCollisionShape> shape;
    bool isMesh = false;
};

}  // namespace platform
