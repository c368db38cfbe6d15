/*
 * Describes a sphere by its radius and centre: as reflected fields, as a four-number key, and as a
 * padded shape built for a given scale.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "PaddedShape.h"
#include "PhysicsShape.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace platform {

void SphereCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("radius", radius);
    v("center", center);
}

Collider::ShapeKey SphereCollider::Key() const {
    ShapeKey k;
    k.v[0] = radius;
    k.v[1] = center.x, k.v[2] = center.y, k.v[3] = center.z;
    return k;
}

bool SphereCollider::BuildShape(PhysicsShape& out, Vec3 scale) const {
    // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, -3, 2) gives
    // 1.5.
    float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    float r = radius * s;
    if (!std::isfinite(r) || r < 0 || !IsFinite(center)) {
        Log::Error("SphereCollider on " + gameObject()->name +
                   " has a radius or centre that is not valid; it is left out");
        return false;
    }
    // A zero radius passes the check above and becomes 1e-4 here.
    out.shape = NewPaddedSphere(std::max(r, 1e-4f));
    return true;
}

}  // namespace platform
