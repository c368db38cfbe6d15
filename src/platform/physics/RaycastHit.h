/*
 * Plain data for one ray hit, which RaycastRow::Cast writes only on success.
 */
#pragma once
#include "platform/core/Math.h"

namespace platform {

class Collider;

struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
};

}  // namespace platform
