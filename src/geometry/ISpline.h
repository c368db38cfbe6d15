#pragma once
// A curve over time: ISpline3d for points, ISpline1d for numbers.
#include <vector>

#include "platform/core/Math.h"

namespace vantu {

template <class T>
class ISpline {
public:
    virtual ~ISpline() = default;
    virtual float BeginTime() const = 0;
    virtual float EndTime() const = 0;
    virtual int IntervalCount() const = 0;
    virtual T Evaluate(float t) const = 0;
    // Throws std::invalid_argument("stepT must > 0.") for a step that is not positive.
    virtual void Evaluate(std::vector<T>& outputPoints, float stepT) const = 0;
    virtual void Dump() const = 0;
};

using ISpline3d = ISpline<platform::Vec3>;
using ISpline1d = ISpline<float>;

}  // namespace vantu
