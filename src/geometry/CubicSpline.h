#pragma once
// Joins points at times 0, 1, 2, ... into as few cubic pieces as maxError allows.
#include <vector>

#include "geometry/CubicSplineInterval.h"
#include "geometry/IntervalSpline.h"

namespace vantu {

class CubicSpline : public IntervalSpline<CubicSplineInterval3d, platform::Vec3> {
public:
    CubicSpline(const std::vector<platform::Vec3>& points, float maxError);

    // Hermite piece from p0 (tangent v0) at t0 to p1 (tangent v1) at t1, in the local time
    // t - t0, so a piece of several steps still ends at p1 at t1.
    static CubicSplineInterval3d CreateInterval(platform::Vec3 p0, platform::Vec3 p1,
                                                platform::Vec3 v0, platform::Vec3 v1, float t0,
                                                float t1);
};

}  // namespace vantu
