/*
 * Holds one quadratic piece of a spline, with a polynomial centred on its own time value.
 * Evaluation and derivative both shift the time by that centre first.
 */
#pragma once
// a0 + v (a2 v + a1) with v = t - tCenter.
#include <string>

#include "geometry/ISplineInterval.h"
#include "geometry/NumberFormat.h"
#include "platform/core/Math.h"

namespace vantu {

template <class T>
class QuadSplineInterval : public ISplineInterval<T> {
public:
    T a2{}, a1{}, a0{};
    // t0 and t1 only bound the piece; moving tCenter without recomputing the coefficients would
    // change the curve.
    float t0 = 0, t1 = 0, tCenter = 0;

    QuadSplineInterval() = default;
    QuadSplineInterval(T a2_, T a1_, T a0_, float t0_, float t1_, float tCenter_)
        : a2(a2_), a1(a1_), a0(a0_), t0(t0_), t1(t1_), tCenter(tCenter_) {}
    // A constant piece at one point.
    QuadSplineInterval(T p, float t) : a0(p), t0(t), t1(t), tCenter(t) {}

    float BeginT() const override { return t0; }
    float EndT() const override { return t1; }
    // Times outside the bounds are not clamped. With a2 = 1, a1 = 2, a0 = 3 and tCenter = 1, t = 3
    // gives v = 2 and 3 + (2 + 2) * 2 = 11.
    T Evaluate(float t) const override {
        float v = t - tCenter;
        return a0 + (a2 * v + a1) * v;
    }
    T EvaluateDerivative(float t) const override {
        float v = t - tCenter;
        return a1 + a2 * 2.0f * v;
    }
    // The printed "t" stands for t - tCenter, and the centre itself is not shown.
    std::string ToString() const {
        return NumberFormat::Fixed(t0, 1) + "-" + NumberFormat::Fixed(t1, 1) + " " +
               NumberFormat::Fixed(a2, 3) + "t^2 + " + NumberFormat::Fixed(a1, 3) + "t + " +
               NumberFormat::Fixed(a0, 3);
    }
};

using QuadSplineInterval3d = QuadSplineInterval<platform::Vec3>;
using QuadSplineInterval1d = QuadSplineInterval<float>;

}  // namespace vantu
