#pragma once
// Joins points at times 0, 1, 2, ... into as few quadratic pieces as maxError allows.
#include <vector>

#include "geometry/IntervalSpline.h"
#include "geometry/QuadSplineInterval.h"

namespace vantu {

class QuadSpline : public IntervalSpline<QuadSplineInterval3d, platform::Vec3> {
public:
    QuadSpline(const std::vector<platform::Vec3>& points, float maxError);

    // Parabola from p0 with tangent v0 at t0 that reaches p1 at t1.
    static QuadSplineInterval3d CreateInterval(platform::Vec3 p0, platform::Vec3 p1,
                                               platform::Vec3 v0, float t0, float t1);
};

}  // namespace vantu
