#pragma once
// Number texts of the geometry library: fixed-point ("F<n>", ties away from zero) and the
// shortest text that reads back to the same float, both independent of the C locale.
#include <string>

#include "platform/core/Math.h"

namespace vantu {

class NumberFormat {
public:
    static std::string Fixed(float value, int digits);
    // "(x, y)" and "(x, y, z)" with each component fixed.
    static std::string Fixed(platform::Vec2 value, int digits);
    static std::string Fixed(platform::Vec3 value, int digits);
    // Shortest round-trip text; exponent form ("1E-05", "1E+15") below 1e-4 and from 1e15.
    static std::string General(float value);
    static std::string General(platform::Vec3 value);
};

}  // namespace vantu
