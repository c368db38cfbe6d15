/*
 * Stores a complex number as two doubles and offers the same operations as the float type, so
 * templated code can use r and i of either. Static functions return new values, while the other
 * arithmetic members work in place.
 */
#pragma once
// Double-precision twin of Complex, for the double-precision cubic solver.
#include <string>

namespace vantu {

struct ComplexD {
    double r = 0;
    double i = 0;

    constexpr ComplexD() = default;
    // Makes a real number complex with a zero imaginary part; being explicit, it must be asked for
    // by name.
    constexpr explicit ComplexD(double r_) : r(r_), i(0) {}
    constexpr ComplexD(double r_, double i_) : r(r_), i(i_) {}

    static ComplexD CreateConjucate(const ComplexD& a) { return {a.r, -a.i}; }
    static ComplexD CreateAdd(const ComplexD& a, const ComplexD& b) {
        return {a.r + b.r, a.i + b.i};
    }
    static ComplexD CreateMul(const ComplexD& a, const ComplexD& b) {
        return {a.r * b.r - a.i * b.i, a.i * b.r + a.r * b.i};
    }

    void Conjugate() { i = -i; }
    void Add(const ComplexD& a) {
        r += a.r;
        i += a.i;
    }
    void Sub(const ComplexD& a) {
        r -= a.r;
        i -= a.i;
    }
    // The temporaries keep the old r alive for the second formula. Storing r first would corrupt
    // ni, and also a when a is this object.
    void Mul(const ComplexD& a) {
        double nr = r * a.r - i * a.i;
        double ni = a.r * i + r * a.i;
        r = nr;
        i = ni;
    }
    // Adds a * b to this value; the product is complete before r or i changes, so squaring this
    // object into itself works.
    void Madd(const ComplexD& a, const ComplexD& b) { Add(CreateMul(a, b)); }

    void Sqrt(ComplexD& x0, ComplexD& x1) const;
    void CubicRoot(ComplexD& x0, ComplexD& x1, ComplexD& x2) const;
    void CubicRoot(ComplexD& x) const;

    std::string ToString() const;
};

}  // namespace vantu
