#pragma once
// The greedy piece fitting shared by CubicSpline and QuadSpline.
#include <vector>

#include "geometry/SplineUtility.h"
#include "platform/core/Math.h"

namespace vantu::detail {

// Central-difference tangent at point k, the ends reflected.
inline platform::Vec3 FitTangent(const std::vector<platform::Vec3>& p, size_t k) {
    const size_t n = p.size();
    platform::Vec3 before = k > 0 ? p[k - 1] : p[0] * 2.0f - p[1];
    platform::Vec3 after = k + 1 < n ? p[k + 1] : p[n - 1] * 2.0f - p[n - 2];
    return (after - before) / 2.0f;
}

// make(b, e) builds the candidate piece from point b to point e.
template <class Interval, class Make>
std::vector<Interval> FitPieces(const std::vector<platform::Vec3>& points, float maxError,
                                Make make) {
    std::vector<Interval> intervals;
    const size_t n = points.size();
    if (n == 0) return intervals;
    if (n == 1) {
        intervals.emplace_back(points[0], 0.0f);
        return intervals;
    }
    size_t b = 0;
    size_t e = 1;
    Interval pending{};
    bool hasPending = false;
    while (e < n) {
        Interval candidate = make(b, e);
        if (e > b + 1 && SplineUtility::EvaluateMaxError(candidate, points, static_cast<int>(b),
                                                         static_cast<int>(e)) > maxError) {
            intervals.push_back(pending);
            hasPending = false;
            b = e - 1;
            continue;
        }
        pending = candidate;
        hasPending = true;
        ++e;
    }
    if (hasPending && b != n - 1) intervals.push_back(pending);
    return intervals;
}

}  // namespace vantu::detail
