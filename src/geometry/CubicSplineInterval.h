/*
 * Represents one cubic piece of a curve by four coefficients and its time range. Both evaluation
 * methods first shift t by t0, so the coefficients belong to local time and a0 is the value at t0.
 * The template serves numbers and vectors alike.
 */
#pragma once
// ((a3 u + a2) u + a1) u + a0 with u = t - t0.
#include <string>

#include "geometry/ISplineInterval.h"
#include "geometry/NumberFormat.h"
#include "platform/core/Math.h"

namespace vantu {

template <class T>
class CubicSplineInterval : public ISplineInterval<T> {
public:
    // Highest power first, the same order as the constructor arguments.
    T a3{}, a2{}, a1{}, a0{};
    float t0 = 0, t1 = 0;

    CubicSplineInterval() = default;
    CubicSplineInterval(T a3_, T a2_, T a1_, T a0_, float t0_, float t1_)
        : a3(a3_), a2(a2_), a1(a1_), a0(a0_), t0(t0_), t1(t1_) {}
    // A constant piece at one point.
    CubicSplineInterval(T p, float t) : a0(p), t0(t), t1(t) {}

    float BeginT() const override { return t0; }
    float EndT() const override { return t1; }
    // Nested form saves computing powers: a3..a0 = 1, 2, 3, 4 with t0 = 5 at t = 7 gives u = 2 and
    // 26. Times outside t0..t1 are not clamped; the cubic simply continues.
    T Evaluate(float t) const override {
        float u = t - t0;
        return ((a3 * u + a2) * u + a1) * u + a0;
    }
    // Slope per unit of t, as u and t advance together; the same example gives 12 + 8 + 3 = 23.
    T EvaluateDerivative(float t) const override {
        float u = t - t0;
        return a3 * 3.0f * u * u + a2 * 2.0f * u + a1;
    }
    // The printed t is the local time u, not the absolute time shown in the range.
    std::string ToString() const {
        return NumberFormat::Fixed(t0, 1) + "-" + NumberFormat::Fixed(t1, 1) + " " +
               NumberFormat::Fixed(a3, 3) + "t^3 + " + NumberFormat::Fixed(a2, 3) + "t^2 + " +
               NumberFormat::Fixed(a1, 3) + "t + " + NumberFormat::Fixed(a0, 3);
    }
};

using CubicSplineInterval3d = CubicSplineInterval<platform::Vec3>;
using CubicSplineInterval1d = CubicSplineInterval<float>;

}  // namespace vantu
