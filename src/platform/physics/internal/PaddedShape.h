#pragma once
// Internal: a convex Bullet shape whose bounds reach one contact gap further. Bullet picks
// the triangles of a mesh that a shape may touch by the shape's bounds alone, and the solver
// often leaves a resting body a hair above the surface: with exact bounds it then gets no
// triangles, no contact and falls for a step.
#include <btBulletCollisionCommon.h>

#include <memory>

namespace platform {

template <class Shape>
class PaddedShape : public Shape {
public:
    using Shape::Shape;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        Shape::getAabb(t, aabbMin, aabbMax);
        const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
        aabbMin -= pad;
        aabbMax += pad;
    }
};

// Built in one place: deriving from btBoxShape compiles its inline functions, where GCC 12
// at -O3 reports a false maybe-uninitialized.
std::unique_ptr<btSphereShape> NewPaddedSphere(btScalar radius);
std::unique_ptr<btBoxShape> NewPaddedBox(const btVector3& halfExtents);

}  // namespace platform
