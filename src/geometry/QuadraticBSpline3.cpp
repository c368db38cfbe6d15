/*
 * Evaluates one quadratic B-spline segment in space and finds its nearest point to a given
 * position. The constructor turns control points into power coefficients, and the other methods
 * work with u, the parameter measured from the centre. The nearest-point search solves a cubic
 * first and falls back to Newton's method when that yields nothing usable.
 */
#include "geometry/QuadraticBSpline3.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/Equations.h"

namespace vantu {

using platform::Vec3;

// Control values 0, 8, 0 on one axis give a2 = -8, a1 = 0, a0 = 6: the curve peaks at 6 and passes
// 4, the midpoint of neighbouring controls, at u = -0.5 and 0.5.
QuadraticBSpline3::QuadraticBSpline3(Vec3 p0, Vec3 p1, Vec3 p2, float tCenter)
    : _a2(p0 * 0.5f - p1 + p2 * 0.5f),
      _a1(p2 * 0.5f - p0 * 0.5f),
      _a0(p0 * 0.125f + p1 * 0.75f + p2 * 0.125f),
      _tCenter(tCenter) {}

// The tangent is the plain derivative by t, not a unit vector.
void QuadraticBSpline3::Evaluate(Vec3& positionOut, Vec3& tangentOut, float t) const {
    float u = t - _tCenter;
    positionOut = EvaluateRaw(u);
    tangentOut = EvaluateTangentRaw(u);
}

Vec3 QuadraticBSpline3::EvaluateRaw(float u) const {
    return {(_a2.x * u + _a1.x) * u + _a0.x, (_a2.y * u + _a1.y) * u + _a0.y,
            (_a2.z * u + _a1.z) * u + _a0.z};
}

Vec3 QuadraticBSpline3::EvaluateTangentRaw(float u) const {
    return {(_a2.x + _a2.x) * u + _a1.x, (_a2.y + _a2.y) * u + _a1.y, _a2.z * 2.0f * u + _a1.z};
}

// Compares the unit tangents half of dt before and after t, so the result is the change of
// direction per unit of t rather than of length. dt must not be zero.
float QuadraticBSpline3::EvaluateCurvature(float t, float dt) const {
    float u = t - _tCenter;
    float u0 = u - dt * 0.5f;
    float u1 = dt * 0.5f + u;
    Vec3 d0 = _a2 * 2.0f * u0 + _a1;
    Vec3 d1 = _a2 * 2.0f * u1 + _a1;
    Vec3 e0 = platform::Normalize(d0);
    Vec3 e1 = platform::Normalize(d1);
    return platform::Length(e1 - e0) / dt;
}

// Returns true only for a minimum of the distance within the widened segment. Otherwise nearestOut
// and tangentOut keep the values at the centre.
bool QuadraticBSpline3::GetNearest(Vec3& nearestOut, Vec3& tangentOut, float& tOut, Vec3 p,
                                   float tEpsilon) const {
    nearestOut = _a0;
    tangentOut = _a1;
    tOut = platform::kMissing;

    // Stationary points of |a2·u² + a1·u + q|².
    Vec3 q = _a0 - p;
    // Coefficients of the squared distance's derivative. For a straight segment with a2 = 0, a1 =
    // (1, 0, 0) and q = (-0.25, 0, 0), A and B vanish, C = 2 and D = -0.5, so the root is u =
    // 0.25.
    float A = 4.0f * platform::Dot(_a2, _a2);
    float B = 6.0f * platform::Dot(_a2, _a1);
    float C = 2.0f * (2.0f * platform::Dot(q, _a2) + platform::Dot(_a1, _a1));
    float D = 2.0f * platform::Dot(q, _a1);
    float x0;
    float x1;
    float x2;
    int count = Equations::SolveCubic(x0, x1, x2, A, B, C, D, 0.01f);

    // The segment spans u from -0.5 to 0.5; tEpsilon widens both ends so that points near a joint
    // are not missed through rounding.
    const float lo = -0.5f - tEpsilon;
    const float hi = 0.5f + tEpsilon;
    auto inside = [&](float u) { return u >= lo && u <= hi; };

    bool found = false;
    float u = 0;
    if (count == 3) {
        // The middle root is the local maximum of the distance.
        Sort(x0, x1, x2);
        // Starts high enough that x2 can win when x0 lies outside the range. On equal distances x0
        // stays.
        float best = 3.4028235e38f;
        if (inside(x0)) {
            u = x0;
            nearestOut = EvaluateRaw(x0);
            best = platform::SqrLength(nearestOut - p);
            found = true;
        }
        if (inside(x2)) {
            Vec3 other = EvaluateRaw(x2);
            if (platform::SqrLength(other - p) < best) {
                u = x2;
                nearestOut = other;
                found = true;
            }
        }
    } else if (count == 1 && inside(x0)) {
        u = x0;
        nearestOut = EvaluateRaw(x0);
        found = true;
    }

    // A nearly straight segment (a2 tiny but not zero) makes the single-precision cubic
    // ill-conditioned: its one meaningful root is lost and the road frame with it. Newton's
    // method from the linear solution, in double precision, finds that root; it is taken only
    // when it is a minimum of the distance inside the interval, as the cubic's would have been.
    if (!found && C > 0) {
        const double a = A, b = B, c = C, d = D;
        // The exact root if the cubic and quadratic terms were zero; C > 0 keeps the division
        // valid.
        double x = -d / c;
        bool converged = false;
        for (int i = 0; i < 30; ++i) {
            double f = ((a * x + b) * x + c) * x + d;
            double df = (3.0 * a * x + 2.0 * b) * x + c;
            // df is the second derivative of the squared distance. Where it is not positive the
            // step could lead to a maximum or divide by zero, so the search gives up.
            if (df <= 0) break;
            double step = f / df;
            x -= step;
            if (std::fabs(step) < 1e-9) {
                converged = true;
                break;
            }
        }
        // Running out of iterations leaves converged false, and the last x is then discarded.
        if (converged && inside(static_cast<float>(x))) {
            u = static_cast<float>(x);
            nearestOut = EvaluateRaw(u);
            found = true;
        }
    }

    if (found) {
        tOut = u;
        tangentOut = EvaluateTangentRaw(u);
    }
    tOut += _tCenter;
    return found;
}

// Sorts in descending order: 1, 2, 3 becomes 2, 1, 3, then 2, 3, 1, then 3, 2, 1. GetNearest needs
// only the middle root in x1.
void QuadraticBSpline3::Sort(float& x0, float& x1, float& x2) {
    if (x1 > x0) std::swap(x0, x1);
    if (x2 > x1) std::swap(x1, x2);
    if (x1 > x0) std::swap(x0, x1);
}

std::string QuadraticBSpline3::ToString() const {
    char buf[512];
    auto d = [](float f) { return static_cast<double>(f); };
    // Text beyond the buffer is cut off, as snprintf is given its size.
    std::snprintf(
        buf, sizeof buf,
        "(%.3f, %.3f, %.3f)*(t-%.3f)^2 + (%.3f, %.3f, %.3f)*(t-%.3f) + (%.3f, %.3f, %.3f)",
        d(_a2.x), d(_a2.y), d(_a2.z), d(_tCenter), d(_a1.x), d(_a1.y), d(_a1.z), d(_tCenter),
        d(_a0.x), d(_a0.y), d(_a0.z));
    return buf;
}

}  // namespace vantu
