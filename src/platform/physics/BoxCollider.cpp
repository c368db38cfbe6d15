/*
 * Describes a box to the physics world through its reflected fields, a key that changes with them,
 * and a padded Bullet box.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "PaddedShape.h"
#include "PhysicsShape.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace platform {

void BoxCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("size", size);
    v("center", center);
}

Collider::ShapeKey BoxCollider::Key() const {
    ShapeKey k;
    k.v[0] = size.x, k.v[1] = size.y, k.v[2] = size.z;
    k.v[3] = center.x, k.v[4] = center.y, k.v[5] = center.z;
    return k;
}

bool BoxCollider::BuildShape(PhysicsShape& out, Vec3 scale) const {
    // Bullet takes half extents: size 2 at scale -3 gives -3, made positive because a mirrored box
    // is the same box.
    Vec3 half = Scale(size, scale) * 0.5f;
    half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    if (!IsFinite(half) || !IsFinite(center)) {
        Log::Error("BoxCollider on " + gameObject()->name +
                   " has a size or centre that is not valid; it is left out");
        return false;
    }
    // Keeps a flat box from having zero thickness. The finite check must come first, as fmax would
    // turn NaN into this value.
    const float tiny = 1e-4f;
    out.shape = NewPaddedBox(
        btVector3(std::fmax(half.x, tiny), std::fmax(half.y, tiny), std::fmax(half.z, tiny)));
    return true;
}

}  // namespace platform
