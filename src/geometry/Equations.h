#pragma once
// Real roots of linear, quadratic and cubic equations. Outputs not filled hold
// platform::kMissing; filled outputs come first and the count is returned.
namespace vantu {

class Equations {
public:
    static int SolveLinear(float& x, float a, float b);
    static int SolveQuadratic(float& x0, float& x1, float a, float b, float c);
    // Cardano in complex arithmetic: a root counts as real when its imaginary part is
    // below epsilon. Roots are not sorted.
    static int SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon = 0.01f);
    // The same steps in double precision; results stored as floats.
    static int SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon = 0.01f);
};

}  // namespace vantu
