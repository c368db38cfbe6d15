/*
 * Solves polynomial equations up to degree three, handing an equation whose leading coefficient is
 * exactly 0 to the next lower solver. The cubic solvers remove the square term, take complex
 * square and cube roots, let ChoosePair match one cube root from each side, and let AcceptRoots
 * derive the three candidates and keep the nearly real ones. The float and double versions share
 * those two templates.
 */
#include "geometry/Equations.h"

#include <cmath>

#include "geometry/Complex.h"
#include "geometry/ComplexD.h"
#include "platform/core/Math.h"

namespace vantu {

using platform::kMissing;

namespace {

float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// The pair of cube roots (one of U, one of V) whose sum is most nearly real; the
// order of the candidates decides ties.
template <class C, class R>
void ChoosePair(const C (&alpha)[3], const C (&beta)[3], C& u, C& v, R& e) {
    // Starts from the first pair and replaces it only on a strictly smaller imaginary sum, so
    // reordering this table can change which root comes first.
    static constexpr int kPairs[6][2] = {{0, 1}, {0, 0}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    u = alpha[kPairs[0][0]];
    v = beta[kPairs[0][1]];
    e = std::abs(u.i + v.i);
    for (int p = 1; p < 6; ++p) {
        const C& a = alpha[kPairs[p][0]];
        const C& b = beta[kPairs[p][1]];
        R im = std::abs(a.i + b.i);
        if (im < e) {
            u = a;
            v = b;
            e = im;
        }
    }
}

// Accepts the three roots of the depressed cubic whose imaginary parts are small.
template <class C, class R>
int AcceptRoots(float& x0, float& x1, float& x2, const C& u, const C& v, R e, R h, R shift,
                R epsilon) {
    // Set first, so outputs beyond the returned count keep the missing marker.
    x0 = x1 = x2 = kMissing;
    float* out[3] = {&x0, &x1, &x2};
    int n = 0;
    R re[3];
    R im[3];
    re[0] = u.r + v.r;
    im[0] = e;
    // The other two roots turn u and v by 120 degrees in opposite directions; h is sin 120 =
    // sqrt(3) / 2. The opposite turns keep the product u * v unchanged, which the cubic formula
    // relies on.
    re[1] = (-u.r / 2 + h * u.i) + (-v.r / 2 - h * v.i);
    im[1] = (-u.i / 2 - h * u.r) + (h * v.r - v.i / 2);
    re[2] = (-u.r / 2 - h * u.i) + (-v.r / 2 + h * v.i);
    im[2] = (-u.i / 2 + h * u.r) + (-v.i / 2 - h * v.r);
    for (int k = 0; k < 3; ++k) {
        // n advances only on acceptance, which packs the roots to the front. The shift is real, so
        // it cannot affect the test. A double root passes twice and is counted twice.
        if (std::abs(im[k]) < epsilon) *out[n++] = static_cast<float>(re[k] + shift);
    }
    return n;
}

}  // namespace

int Equations::SolveLinear(float& x, float a, float b) {
    if (a != 0) {
        x = -b / a;
        return 1;
    }
    x = kMissing;
    return 0;
}

int Equations::SolveQuadratic(float& x0, float& x1, float a, float b, float c) {
    if (a == 0) {
        x1 = kMissing;
        if (b != 0) {
            x0 = -c / b;
            return 1;
        }
        x0 = kMissing;
        return 0;
    }
    // The discriminant; exactly 0 still reports two roots, both the same value.
    float delta = b * b + (a * -4.0f) * c;
    if (delta < 0) {
        x0 = x1 = kMissing;
        return 0;
    }
    float s = std::sqrt(delta);
    // The root's sign is matched to -b so the two terms add up instead of cancelling. For x² - 3x
    // + 2 this gives (1 + 3) / 2 = 2, and the other root follows from the product of roots c / a:
    // 2 / 2 = 1.
    x0 = ((b < 0 ? s : -s) - b) / (a + a);
    float product = x0 * a;
    // a·x² = 0: the product form would be 0/0; the double root is x0 itself.
    x1 = product != 0 ? c / product : x0;
    return 2;
}

int Equations::SolveCubic(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                          float epsilon) {
    if (a == 0) {
        x2 = kMissing;
        return SolveQuadratic(x0, x1, b, c, d);
    }
    // With x = y - B / 3 the equation becomes y³ + 3Py + 2Q = 0. For x³ - 6x² + 11x - 6, P is
    // -1/3, Q is 0 and delta is -1/27; y is -1, 0, 1, and the shift of 2 gives x = 1, 2, 3.
    float k = 1.0f / a;
    float B = k * b;
    float C = k * c;
    float D = k * d;
    float P = (C - B * B / 3.0f) / 3.0f;
    float Q = (D - (B * C) / 3.0f + 2.0f * B * (B * B) / 27.0f) * 0.5f;
    float delta = P * (P * P) + Q * Q;

    // Square roots of the real number delta in polar form: m is sqrt(|delta|), and theta is 0 for
    // positive delta or 90 degrees for negative. A negative delta, the case of three distinct real
    // roots, therefore needs no separate branch.
    float m = std::sqrt(std::sqrt(delta * delta + 0.0f));
    float theta = Atan2(0.0f, delta) * 0.5f;
    Complex s0{m * Cos(theta), m * Sin(theta)};
    float theta1 = theta + 3.1415927f;
    Complex s1{m * Cos(theta1), m * Sin(theta1)};

    Complex U{s0.r - Q, s0.i};
    Complex V{s1.r - Q, s1.i};
    Complex alpha[3];
    Complex beta[3];
    U.CubicRoot(alpha[0], alpha[1], alpha[2]);
    V.CubicRoot(beta[0], beta[1], beta[2]);

    Complex u;
    Complex v;
    float e;
    ChoosePair(alpha, beta, u, v, e);
    return AcceptRoots(x0, x1, x2, u, v, e, 0.8660254f, B / -3.0f, epsilon);
}

int Equations::SolveCubicD(float& x0, float& x1, float& x2, float a, float b, float c, float d,
                           float epsilon) {
    if (a == 0) {
        x2 = kMissing;
        return SolveQuadratic(x0, x1, b, c, d);
    }
    // The float coefficients are widened before dividing, so rounding from here on is double
    // precision until AcceptRoots stores floats. A zero a has already gone to the float quadratic.
    double k = 1.0 / static_cast<double>(a);
    double B = k * b;
    double C = k * c;
    double D = k * d;
    double P = (C - B * B / 3.0) / 3.0;
    double Q = (D - (B * C) / 3.0 + 2.0 * B * (B * B) / 27.0) * 0.5;
    double delta = P * (P * P) + Q * Q;

    ComplexD s0;
    ComplexD s1;
    ComplexD(delta, 0.0).Sqrt(s0, s1);
    ComplexD U{s0.r - Q, s0.i};
    ComplexD V{s1.r - Q, s1.i};
    ComplexD alpha[3];
    ComplexD beta[3];
    U.CubicRoot(alpha[0], alpha[1], alpha[2]);
    V.CubicRoot(beta[0], beta[1], beta[2]);

    ComplexD u;
    ComplexD v;
    double e;
    ChoosePair(alpha, beta, u, v, e);
    return AcceptRoots(x0, x1, x2, u, v, e, 0.8660254037844385, B / -3.0,
                       static_cast<double>(epsilon));
}

}  // namespace vantu
