#pragma once
// One segment of a uniform quadratic B-spline of numbers (the road width), in power form
// around its centre parameter. Immutable after construction.
#include <string>

namespace vantu {

class QuadraticBSpline {
public:
    QuadraticBSpline(float p0, float p1, float p2, float tCenter);

    float Evaluate(float t) const {
        float u = t - _tCenter;
        return _a0 + u * (_a2 * u + _a1);
    }
    std::string ToString() const;

    float a2() const { return _a2; }
    float a1() const { return _a1; }
    float a0() const { return _a0; }
    float tCenter() const { return _tCenter; }

private:
    float _a2;
    float _a1;
    float _a0;
    float _tCenter;
};

}  // namespace vantu
