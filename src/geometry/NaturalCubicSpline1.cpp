/*
 * Builds the spline of plain numbers with the same builder as the 3D one.
 */
#include "geometry/NaturalCubicSpline1.h"

#include "geometry/NaturalCubicSpline.h"

namespace vantu {

NaturalCubicSpline1::NaturalCubicSpline1(std::vector<float>& points, std::vector<float>& times) {
    intervals = detail::NaturalCubicIntervals(points, times);
}

}  // namespace vantu
