/*
 * Computes a curve that follows a list of points by blending degree + 1 neighbours at a time.
 * Interpolate turns sample numbers into parameters and calls EvaluateSpline, which picks the
 * neighbours and weighs them with CalculateBasisWeight. No state is kept between calls.
 */
#include "geometry/BSplineUtil.h"

#include <cmath>
#include <stdexcept>

namespace vantu {

using platform::Vec3;

// Three parabola arcs reaching 1.5 to either side of basisT. At t = basisT the weight is 0.75 and
// the bases one step away give 0.125 each, so the weights sum to 1.
float BSplineUtil::CalculateBasisWeight2(float basisT, float t) {
    if (static_cast<double>(t) < static_cast<double>(basisT) - 1.5) return 0;
    if (t < basisT - 0.5f) {
        float u = t - (basisT - 1.5f);
        return u * u / 2;
    }
    if (t < basisT + 0.5f) {
        float u = t - basisT;
        return 0.75f - u * u;
    }
    if (t < basisT + 1.5f) {
        float u = t - (basisT + 1.5f);
        return u * u / 2;
    }
    return 0;
}

float BSplineUtil::CalculateBasisWeight1(float basisT, float t) {
    if (basisT - 1 <= t && t < basisT + 1) return 1 - std::fabs(t - basisT);
    return 0;
}

float BSplineUtil::CalculateBasisWeight(float basisT, float t, int degree) {
    if (degree == 2) return CalculateBasisWeight2(basisT, t);
    if (degree == 1) return CalculateBasisWeight1(basisT, t);
    return 0;
}

Vec3 BSplineUtil::EvaluateSpline(const std::vector<Vec3>& points, float t, int degree,
                                 bool cyclic) {
    if (degree + 1 <= 0 || points.empty()) return {0, 0, 0};
    const int count = static_cast<int>(points.size());
    // First index whose basis can reach t: degree 2 at t = 2.3 gives ceil(0.8) = 1, so indices 1,
    // 2, 3 get weights 0.02, 0.66, 0.32.
    const int s = static_cast<int>(std::ceil(t - static_cast<float>(degree + 1) * 0.5f));
    Vec3 sum{0, 0, 0};
    for (int i = 0; i <= degree; ++i) {
        const int index = s + i;
        int k = index;
        if (cyclic) {
            // A full modulo, so parameters more than one lap outside still land on a point.
            k = ((index % count) + count) % count;
        } else if (k < 0) {
            k = 0;
        } else if (k >= count) {
            k = count - 1;
        }
        // The weight needs the index before wrapping or clamping; k could lie a whole lap away
        // from t and would get weight 0.
        sum += points[static_cast<size_t>(k)] *
               CalculateBasisWeight(static_cast<float>(index), t, degree);
    }
    return sum;
}

std::vector<Vec3> BSplineUtil::Interpolate(const std::vector<Vec3>& points, int div, int degree,
                                           bool cyclic) {
    if (div < 1) throw std::invalid_argument("BSplineUtil.Interpolate: div must be at least 1");
    const int total = div * static_cast<int>(points.size());
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(total) + 1);
    for (int i = 0; i <= total; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(div);
        // For degrees 1 and 2, t = -0.5 blends indices that all clamp to 0, so the curve starts
        // exactly on the first point.
        if (!cyclic) t = -0.5f + t;
        out.push_back(EvaluateSpline(points, t, degree, cyclic));
    }
    return out;
}

}  // namespace vantu
