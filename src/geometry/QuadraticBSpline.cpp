/*
 * Turns three control values into power coefficients around a centre parameter, and prints them.
 */
#include "geometry/QuadraticBSpline.h"

#include <cstdio>

namespace vantu {

// Half a unit either side of the centre the value is (p0 + p1) / 2 and (p1 + p2) / 2, so
// consecutive segments meet.
QuadraticBSpline::QuadraticBSpline(float p0, float p1, float p2, float tCenter)
    : _a2(p0 * 0.5f - p1 + p2 * 0.5f),
      _a1(p2 * 0.5f - p0 * 0.5f),
      _a0(p0 * 0.125f + p1 * 0.75f + p2 * 0.125f),
      _tCenter(tCenter) {}

std::string QuadraticBSpline::ToString() const {
    char buf[256];
    auto d = [](float f) { return static_cast<double>(f); };
    std::snprintf(buf, sizeof buf, "%.3f*(t-%.3f)^2 + %.3f*(t-%.3f) + %.3f", d(_a2), d(_tCenter),
                  d(_a1), d(_tCenter), d(_a0));
    return buf;
}

}  // namespace vantu
