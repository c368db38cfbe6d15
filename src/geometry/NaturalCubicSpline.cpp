/*
 * Builds a natural cubic spline of 3D points by passing them with their times to the shared
 * builder and keeping the returned pieces in intervals.
 */
#include "geometry/NaturalCubicSpline.h"

namespace vantu {

using platform::Vec3;

NaturalCubicSpline::NaturalCubicSpline(const std::vector<Vec3>& points) {
    // The builder compacts its lists in place, so the const input needs a copy.
    std::vector<Vec3> copy = points;
    std::vector<float> times(points.size());
    for (size_t i = 0; i < times.size(); ++i) times[i] = static_cast<float>(i);
    intervals = detail::NaturalCubicIntervals(copy, times);
}

NaturalCubicSpline::NaturalCubicSpline(std::vector<Vec3>& points, std::vector<float>& times) {
    intervals = detail::NaturalCubicIntervals(points, times);
}

// Divides by t1 - t0, so the times must differ.
CubicSplineInterval3d NaturalCubicSpline::CreateInterval(Vec3 point0, Vec3 point1, Vec3 accel0,
                                                         Vec3 accel1, float t0, float t1) {
    return detail::NaturalCubicInterval(point0, point1, accel0, accel1, t0, t1);
}

}  // namespace vantu
