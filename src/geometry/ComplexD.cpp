/*
 * Takes square and cube roots in polar form, in double precision throughout. The length is rooted
 * and the angle divided once, and the further roots follow by turning that first angle. Zero input
 * gives zero for all roots, as atan2(0, 0) is 0.
 */
#include "geometry/ComplexD.h"

#include <cmath>
#include <cstdio>

namespace vantu {

namespace {
// The single-precision constants widened, so both solvers turn by the same angles.
constexpr double kPi = 3.1415927410125732;
constexpr double kTwoPiThird = 2.0943951023931953;
constexpr double kThird = 0.3333333333333333;
}  // namespace

// r and i are read before x0 is written, so an output may be this object. x1 equals -x0 to about
// float accuracy, since kPi is a widened float.
void ComplexD::Sqrt(ComplexD& x0, ComplexD& x1) const {
    double m = std::sqrt(std::sqrt(r * r + i * i));
    double half = std::atan2(i, r) * 0.5;
    x0 = {m * std::cos(half), m * std::sin(half)};
    double other = half + kPi;
    x1 = {m * std::cos(other), m * std::sin(other)};
}

// phi lies within 60 degrees of zero, so x0 is the root nearest the positive real axis; a negative
// real input has its real root in x1 or x2, depending on the sign of its zero or tiny imaginary
// part.
void ComplexD::CubicRoot(ComplexD& x0, ComplexD& x1, ComplexD& x2) const {
    double m = std::pow(std::sqrt(r * r + i * i), kThird);
    double phi = std::atan2(i, r) / 3.0;
    x0 = {m * std::cos(phi), m * std::sin(phi)};
    double phi1 = phi + kTwoPiThird;
    x1 = {m * std::cos(phi1), m * std::sin(phi1)};
    double phi2 = phi1 + kTwoPiThird;
    x2 = {m * std::cos(phi2), m * std::sin(phi2)};
}

void ComplexD::CubicRoot(ComplexD& x) const {
    double m = std::pow(std::sqrt(r * r + i * i), kThird);
    double phi = std::atan2(i, r) / 3.0;
    x = {m * std::cos(phi), m * std::sin(phi)};
}

std::string ComplexD::ToString() const {
    char buf[128];
    // snprintf cuts the text to fit buf, which matters for doubles with over a hundred digits
    // before the point.
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", r, i);
    return buf;
}

}  // namespace vantu
