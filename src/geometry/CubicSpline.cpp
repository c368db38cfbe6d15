#include "geometry/CubicSpline.h"

#include "geometry/SplineFit.h"

namespace vantu {

using platform::Vec3;

CubicSplineInterval3d CubicSpline::CreateInterval(Vec3 p0, Vec3 p1, Vec3 v0, Vec3 v1, float t0,
                                                  float t1) {
    const float D = t1 - t0;
    Vec3 a3 = (p0 - p1) * 2.0f + v0 * D + v1 * D;
    Vec3 a2 = (p1 - p0) * 3.0f - v0 * 2.0f * D - v1 * D;
    Vec3 a1 = v0 * D;
    // These are the coefficients over a unit parameter; rescale them to the local time so
    // the piece reaches p1 at t1 (a one-step piece is unchanged).
    if (D != 1.0f && D > 0) {
        a3 = a3 / (D * D * D);
        a2 = a2 / (D * D);
        a1 = a1 / D;
    }
    return {a3, a2, a1, p0, t0, t1};
}

CubicSpline::CubicSpline(const std::vector<Vec3>& points, float maxError) {
    intervals = detail::FitPieces<CubicSplineInterval3d>(points, maxError, [&](size_t b, size_t e) {
        return CreateInterval(points[b], points[e], detail::FitTangent(points, b),
                              detail::FitTangent(points, e), static_cast<float>(b),
                              static_cast<float>(e));
    });
}

}  // namespace vantu
