/*
 * Creates sphere and box shapes as PaddedShape instances but returns them under their plain Bullet
 * types, with ownership going to the caller.
 */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "PaddedShape.h"

namespace platform {

std::unique_ptr<btSphereShape> NewPaddedSphere(btScalar radius) {
    return std::make_unique<PaddedShape<btSphereShape>>(radius);
}

std::unique_ptr<btBoxShape> NewPaddedBox(const btVector3& halfExtents) {
    return std::make_unique<PaddedShape<btBoxShape>>(halfExtents);
}

}  // namespace platform
