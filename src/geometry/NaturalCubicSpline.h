#pragma once
// Natural cubic spline through points at given times (zero second derivative at both ends).
#include <stdexcept>
#include <vector>

#include "geometry/CubicSplineInterval.h"
#include "geometry/IntervalSpline.h"
#include "geometry/LinearEquation.h"

namespace vantu {

namespace detail {

// Keeps only points whose times strictly increase, moved to the front of both lists; returns
// how many were kept.
template <class T>
size_t KeepIncreasingTimes(std::vector<T>& points, std::vector<float>& times) {
    size_t kept = 0;
    float greatest = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (kept > 0 && !(times[i] > greatest)) continue;
        points[kept] = points[i];
        times[kept] = times[i];
        greatest = times[i];
        ++kept;
    }
    return kept;
}

// The piece from point0 to point1 with the solved coefficients accel0, accel1 at its ends.
template <class T>
CubicSplineInterval<T> NaturalCubicInterval(T point0, T point1, T accel0, T accel1, float t0,
                                            float t1) {
    float h = t1 - t0;
    return {(accel1 - accel0) / (3 * h),
            accel0,
            (point1 - point0) / h - (accel1 + accel0 * 2.0f) * h / 3.0f,
            point0,
            t0,
            t1};
}

template <class T>
std::vector<CubicSplineInterval<T>> NaturalCubicIntervals(std::vector<T>& points,
                                                          std::vector<float>& times) {
    if (times.size() != points.size())
        throw std::invalid_argument("NaturalCubicSpline: one time per point is needed");
    std::vector<CubicSplineInterval<T>> intervals;
    const size_t n = KeepIncreasingTimes(points, times);
    if (n == 0) return intervals;
    if (n == 1) {
        intervals.emplace_back(points[0], 0.0f);
        return intervals;
    }
    std::vector<float> a(3 * n, 0.0f);
    std::vector<T> b(n, T{});
    a[1] = 1;
    a[3 * (n - 1) + 1] = 1;
    for (size_t i = 1; i + 1 < n; ++i) {
        float h0 = times[i] - times[i - 1];
        float h1 = times[i + 1] - times[i];
        a[3 * i] = h0;
        a[3 * i + 1] = 2 * (h0 + h1);
        a[3 * i + 2] = h1;
        b[i] = ((points[i + 1] - points[i]) / h1 - (points[i] - points[i - 1]) / h0) * 3.0f;
    }
    std::vector<T> c(n, T{});
    LinearEquation::SolveTridiagonal(a, b, c);
    for (size_t i = 0; i + 1 < n; ++i)
        intervals.push_back(
            NaturalCubicInterval(points[i], points[i + 1], c[i], c[i + 1], times[i], times[i + 1]));
    return intervals;
}

}  // namespace detail

class NaturalCubicSpline : public IntervalSpline<CubicSplineInterval3d, platform::Vec3> {
public:
    // At times 0, 1, 2, ...
    explicit NaturalCubicSpline(const std::vector<platform::Vec3>& points);
    // Drops, in place, every point whose time does not exceed all earlier ones: the kept
    // points and times end up at the front of the caller's lists.
    NaturalCubicSpline(std::vector<platform::Vec3>& points, std::vector<float>& times);

    static CubicSplineInterval3d CreateInterval(platform::Vec3 point0, platform::Vec3 point1,
                                                platform::Vec3 accel0, platform::Vec3 accel1,
                                                float t0, float t1);
};

}  // namespace vantu
