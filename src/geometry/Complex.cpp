/*
 * Finds square and cube roots of a complex value by going through polar form: the root of the
 * length, the divided angle, then equal turns for the remaining roots. The file-local helpers
 * compute in double and round to float at each step. The root methods leave the object itself
 * unchanged and write to the caller's outputs.
 */
#include "geometry/Complex.h"

#include <cmath>
#include <cstdio>

namespace vantu {

namespace {
// Single-precision results of the double routines, as the engine's float math gives them.
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float Pow(float x, float y) {
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
constexpr float kPi = 3.1415927f;
constexpr float kTwoPiThird = 2.0943952f;
constexpr float kThird = 0.33333334f;
}  // namespace

// Halving an angle from [-pi, pi] keeps x0 at a real part of zero or more, up to rounding; x1 is
// the opposite root.
void Complex::Sqrt(Complex& x0, Complex& x1) const {
    float m = std::sqrt(std::sqrt(r * r + i * i));
    float half = Atan2(i, r) * 0.5f;
    x0 = {m * Cos(half), m * Sin(half)};
    float other = half + kPi;
    x1 = {m * Cos(other), m * Sin(other)};
}

// Roots lie 120 degrees apart, starting from a third of the angle. For -8 + 0i the length is 2 and
// phi is 60 degrees, so x0 is about 1 + 1.732i and the real root -2 comes out as x1.
void Complex::CubicRoot(Complex& x0, Complex& x1, Complex& x2) const {
    float m = Pow(std::sqrt(r * r + i * i), kThird);
    float phi = Atan2(i, r) / 3.0f;
    x0 = {m * Cos(phi), m * Sin(phi)};
    float phi1 = phi + kTwoPiThird;
    x1 = {m * Cos(phi1), m * Sin(phi1)};
    float phi2 = phi1 + kTwoPiThird;
    x2 = {m * Cos(phi2), m * Sin(phi2)};
}

// Gives the same root as x0 of the three-root form, which for a negative real value is not the
// real one.
void Complex::CubicRoot(Complex& x) const {
    float m = Pow(std::sqrt(r * r + i * i), kThird);
    float phi = Atan2(i, r) / 3.0f;
    x = {m * Cos(phi), m * Sin(phi)};
}

std::string Complex::ToString() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", static_cast<double>(r), static_cast<double>(i));
    return buf;
}

}  // namespace vantu
