#pragma once
// Uniform B-splines of degree 1 or 2 over points at the integer parameters 0, 1, 2, ...
#include <vector>

#include "platform/core/Math.h"

namespace vantu {

class BSplineUtil {
public:
    // div * count + 1 samples; cyclic runs over t = 0 .. count, otherwise -0.5 .. count - 0.5.
    // Throws std::invalid_argument for div below 1.
    static std::vector<platform::Vec3> Interpolate(const std::vector<platform::Vec3>& points,
                                                   int div, int degree, bool cyclic);
    // Indices outside the points wrap when cyclic and are clamped to the ends otherwise; no
    // points give (0, 0, 0).
    static platform::Vec3 EvaluateSpline(const std::vector<platform::Vec3>& points, float t,
                                         int degree, bool cyclic);
    // The weight at t of the basis centred at basisT; 0 for degrees other than 1 and 2.
    static float CalculateBasisWeight(float basisT, float t, int degree);
    static float CalculateBasisWeight1(float basisT, float t);
    static float CalculateBasisWeight2(float basisT, float t);
};

}  // namespace vantu
