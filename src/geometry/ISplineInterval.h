#pragma once
// One polynomial piece of a spline over [BeginT, EndT]; T is float or Vec3.

namespace vantu {

template <class T>
class ISplineInterval {
public:
    virtual ~ISplineInterval() = default;
    virtual float BeginT() const = 0;
    virtual float EndT() const = 0;
    virtual T Evaluate(float t) const = 0;
    virtual T EvaluateDerivative(float t) const = 0;
};

}  // namespace vantu
