/*
 * Presents a vector of pieces as one ISpline: the time bounds come from its ends, while evaluation
 * and dumping pass the whole list to SplineUtility. Derived splines fill intervals in their
 * constructors.
 */
#pragma once
// The spline interface over one list of pieces in time order.
#include <vector>

#include "geometry/ISpline.h"
#include "geometry/SplineUtility.h"

namespace vantu {

template <class Interval, class T>
class IntervalSpline : public ISpline<T> {
public:
    std::vector<Interval> intervals;

    // Both bounds are 0 for an empty list, because front() and back() need at least one piece.
    float BeginTime() const override { return intervals.empty() ? 0.0f : intervals.front().t0; }
    float EndTime() const override { return intervals.empty() ? 0.0f : intervals.back().t1; }
    int IntervalCount() const override { return static_cast<int>(intervals.size()); }
    T Evaluate(float t) const override { return SplineUtility::Evaluate(intervals, t); }
    void Evaluate(std::vector<T>& outputPoints, float stepT) const override {
        SplineUtility::Evaluate(intervals, outputPoints, stepT);
    }
    void Dump() const override { SplineUtility::Dump(intervals); }
};

}  // namespace vantu
