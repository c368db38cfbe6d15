#pragma once
// Surface properties of a collider. Friction and bounciness of a touching pair are the
// averages of the two sides.
#include <string>

namespace platform {

struct PhysicsMaterial {
    std::string name;
    float dynamicFriction = 0.6f, staticFriction = 0.6f, bounciness = 0;
};

}  // namespace platform
