/*
 * Hands points, times, order and loop flag to the base, which does the setup.
 */
#include "geometry/BSpline3d.h"

namespace vantu {

BSpline3d::BSpline3d(const std::vector<platform::Vec3>& points, const std::vector<float>& times,
                     int order, bool loop)
    : BSplineBase<platform::Vec3>(points, times, order, loop) {}

}  // namespace vantu
