/*
 * Joins points with parabolas by giving FitPieces a callback that builds the piece between two
 * point indices, which also serve as its times.
 */
#include "geometry/QuadSpline.h"

#include "geometry/SplineFit.h"

namespace vantu {

using platform::Vec3;

QuadSplineInterval3d QuadSpline::CreateInterval(Vec3 p0, Vec3 p1, Vec3 v0, float t0, float t1) {
    const float D = t1 - t0;
    Vec3 a2 = p1 - v0 - p0;
    // Over several steps the parabola must still reach p1 at t1.
    if (D != 1.0f && D > 0) a2 = (p1 - p0 - v0 * D) / (D * D);
    return {a2, v0, p0, t0, t1, t0};
}

QuadSpline::QuadSpline(const std::vector<Vec3>& points, float maxError) {
    intervals = detail::FitPieces<QuadSplineInterval3d>(points, maxError, [&](size_t b, size_t e) {
        return CreateInterval(points[b], points[e], detail::FitTangent(points, b),
                              static_cast<float>(b), static_cast<float>(e));
    });
}

}  // namespace vantu
