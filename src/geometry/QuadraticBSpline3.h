#pragma once
// One segment of a uniform quadratic B-spline of points, held in power form around its
// centre parameter: value(u) = (a2·u + a1)·u + a0 with u = t − tCenter, meant for u in
// [−0.5, 0.5]. Immutable after construction.
#include <string>

#include "platform/core/Math.h"

namespace vantu {

class QuadraticBSpline3 {
public:
    QuadraticBSpline3(platform::Vec3 p0, platform::Vec3 p1, platform::Vec3 p2, float tCenter);

    platform::Vec3 Evaluate(float t) const { return EvaluateRaw(t - _tCenter); }
    // Position and derivative (not normalised) at global t.
    void Evaluate(platform::Vec3& positionOut, platform::Vec3& tangentOut, float t) const;
    platform::Vec3 EvaluateRaw(float u) const;
    platform::Vec3 EvaluateTangentRaw(float u) const;
    // Turning rate of the unit tangent per unit of t, by a central difference over dt.
    float EvaluateCurvature(float t, float dt) const;
    // The point of the segment nearest to p within u in [−0.5 − tEpsilon, 0.5 + tEpsilon].
    // On failure nearestOut = a0, tangentOut = a1 and tOut = kMissing.
    bool GetNearest(platform::Vec3& nearestOut, platform::Vec3& tangentOut, float& tOut,
                    platform::Vec3 p, float tEpsilon = 0.001f) const;
    // Orders the three values so that x0 >= x1 >= x2.
    static void Sort(float& x0, float& x1, float& x2);
    std::string ToString() const;

    platform::Vec3 a2() const { return _a2; }
    platform::Vec3 a1() const { return _a1; }
    platform::Vec3 a0() const { return _a0; }
    float tCenter() const { return _tCenter; }

private:
    platform::Vec3 _a2;
    platform::Vec3 _a1;
    platform::Vec3 _a0;
    float _tCenter;
};

}  // namespace vantu
