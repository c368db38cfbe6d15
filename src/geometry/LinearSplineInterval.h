/*
 * Holds one straight piece of a spline as a slope and a start value, with the times that bound it.
 */
#pragma once
// a1 u + a0 with u = t - t0.
#include <string>

#include "geometry/ISplineInterval.h"
#include "geometry/NumberFormat.h"
#include "platform/core/Math.h"

namespace vantu {

template <class T>
class LinearSplineInterval : public ISplineInterval<T> {
public:
    T a1{}, a0{};
    float t0 = 0, t1 = 0;

    LinearSplineInterval() = default;
    LinearSplineInterval(T a1_, T a0_, float t0_, float t1_) : a1(a1_), a0(a0_), t0(t0_), t1(t1_) {}
    // A constant piece at one point.
    LinearSplineInterval(T p, float t) : a0(p), t0(t), t1(t) {}

    float BeginT() const override { return t0; }
    float EndT() const override { return t1; }
    // The time is not clamped, so values outside t0 to t1 continue the line. With a1 = 2, a0 = 1
    // and t0 = 3, t = 5 gives 5.
    T Evaluate(float t) const override { return a1 * (t - t0) + a0; }
    T EvaluateDerivative(float) const override { return a1; }
    // The printed "t" counts from t0, so the text is not a formula in absolute time.
    std::string ToString() const {
        return NumberFormat::Fixed(t0, 1) + "-" + NumberFormat::Fixed(t1, 1) + " " +
               NumberFormat::Fixed(a1, 3) + "t + " + NumberFormat::Fixed(a0, 3);
    }
};

using LinearSplineInterval3d = LinearSplineInterval<platform::Vec3>;
using LinearSplineInterval1d = LinearSplineInterval<float>;

}  // namespace vantu
