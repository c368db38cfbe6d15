/*
 * Holds a complex number as two floats, with arithmetic in two styles: static functions that
 * return a new value and members that change the object. The root methods return several results
 * through references.
 */
#pragma once
// Single-precision complex value used by the cubic solver; plain value, no allocation.
#include <string>

namespace vantu {

struct Complex {
    float r = 0;
    float i = 0;

    constexpr Complex() = default;
    // Explicit, so a plain float does not silently turn into a complex value.
    constexpr explicit Complex(float r_) : r(r_), i(0) {}
    constexpr Complex(float r_, float i_) : r(r_), i(i_) {}

    static Complex CreateConjucate(const Complex& a) { return {a.r, -a.i}; }
    static Complex CreateAdd(const Complex& a, const Complex& b) { return {a.r + b.r, a.i + b.i}; }
    // Uses i * i = -1: (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 6 + 4 = 10.
    static Complex CreateMul(const Complex& a, const Complex& b) {
        return {a.r * b.r - a.i * b.i, a.i * b.r + a.r * b.i};
    }

    void Conjugate() { i = -i; }
    void Add(const Complex& a) {
        r += a.r;
        i += a.i;
    }
    void Sub(const Complex& a) {
        r -= a.r;
        i -= a.i;
    }
    // Both parts are computed before either is stored, because each formula reads the old r and i;
    // this also lets a be the object itself.
    void Mul(const Complex& a) {
        float nr = r * a.r - i * a.i;
        float ni = a.r * i + r * a.i;
        r = nr;
        i = ni;
    }
    // The product is a finished temporary before Add changes anything, so a or b may be this
    // object.
    void Madd(const Complex& a, const Complex& b) { Add(CreateMul(a, b)); }

    void Sqrt(Complex& x0, Complex& x1) const;
    void CubicRoot(Complex& x0, Complex& x1, Complex& x2) const;
    void CubicRoot(Complex& x) const;

    std::string ToString() const;
};

}  // namespace vantu
