/*
 * Gives the owning object's world position, or Vec3{} without an object.
 */
#include "geometry/RoadPoint.h"

#include "platform/core/GameObject.h"

namespace vantu {

platform::Vec3 RoadPoint::Position() const {
    return gameObject() ? gameObject()->transform().position() : platform::Vec3{};
}

}  // namespace vantu
