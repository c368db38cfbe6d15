/*
 * Exposes the shared B-spline code for floats through the ISpline1d interface.
 */
#pragma once
#include <vector>

#include "geometry/BSplineBase.h"
#include "geometry/ISpline.h"

namespace vantu {

// B-spline of numbers.
class BSpline1d : public BSplineBase<float>, public ISpline1d {
public:
    BSpline1d(const std::vector<float>& points, const std::vector<float>& times, int order,
              bool loop);

    float BeginTime() const override { return BeginTimeOfKnots(); }
    float EndTime() const override { return EndTimeOfKnots(); }
    int IntervalCount() const override { return static_cast<int>(knots.size()); }
    float Evaluate(float t) const override { return EvaluateAt(t); }
    // Samples lie below the end time, then the end itself is added: times 0 to 1 with step 0.4
    // give 0, 0.4, 0.8 and 1. A step of zero or less throws.
    void Evaluate(std::vector<float>& outputPoints, float stepT) const override {
        EvaluateSteps(outputPoints, stepT);
    }
    void Dump() const override { DumpAll(); }
};

}  // namespace vantu
