#pragma once
// Natural cubic spline of numbers at given times.
#include <vector>

#include "geometry/CubicSplineInterval.h"
#include "geometry/IntervalSpline.h"

namespace vantu {

class NaturalCubicSpline1 : public IntervalSpline<CubicSplineInterval1d, float> {
public:
    // Drops, in place, every point whose time does not exceed all earlier ones.
    NaturalCubicSpline1(std::vector<float>& points, std::vector<float>& times);
};

}  // namespace vantu
