/*
 * Exposes the shared B-spline code for Vec3 points through the ISpline3d interface.
 */
#pragma once
#include <vector>

#include "geometry/BSplineBase.h"
#include "geometry/ISpline.h"

namespace vantu {

// B-spline of points.
class BSpline3d : public BSplineBase<platform::Vec3>, public ISpline3d {
public:
    BSpline3d(const std::vector<platform::Vec3>& points, const std::vector<float>& times, int order,
              bool loop);

    float BeginTime() const override { return BeginTimeOfKnots(); }
    float EndTime() const override { return EndTimeOfKnots(); }
    int IntervalCount() const override { return static_cast<int>(knots.size()); }
    // A time outside the knots is clamped: with times 0 to 2, asking for 3 gives the value at 2.
    // An empty spline returns a default Vec3.
    platform::Vec3 Evaluate(float t) const override { return EvaluateAt(t); }
    void Evaluate(std::vector<platform::Vec3>& outputPoints, float stepT) const override {
        EvaluateSteps(outputPoints, stepT);
    }
    void Dump() const override { DumpAll(); }
};

}  // namespace vantu
