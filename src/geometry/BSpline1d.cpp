/*
 * Passes its arguments to the base, which checks them and builds the knots.
 */
#include "geometry/BSpline1d.h"

namespace vantu {

BSpline1d::BSpline1d(const std::vector<float>& points, const std::vector<float>& times, int order,
                     bool loop)
    : BSplineBase<float>(points, times, order, loop) {}

}  // namespace vantu
