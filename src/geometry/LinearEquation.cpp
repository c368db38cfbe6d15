/*
 * Solves tridiagonal systems by forward elimination and back substitution, and prints them as
 * text. One template does the work for both overloads, so number and vector right-hand sides
 * follow the same steps.
 */
#include "geometry/LinearEquation.h"

#include <stdexcept>
#include <string>

#include "geometry/NumberFormat.h"
#include "platform/core/Log.h"

namespace vantu {
namespace {

template <class T>
void Solve(const std::vector<float>& aSrc, const std::vector<T>& bSrc, std::vector<T>& x) {
    // The caller must size x beforehand, since its length sets the number of rows.
    const size_t n = x.size();
    if (aSrc.size() < 3 * n || bSrc.size() < n)
        throw std::invalid_argument("SolveTridiagonal: " + std::to_string(n) +
                                    " rows need 3 matrix entries and 1 right-hand side each");
    if (n == 0) return;
    // Elimination overwrites both lists, so it runs on copies and the caller's input stays intact.
    std::vector<float> A(aSrc.begin(), aSrc.begin() + static_cast<std::ptrdiff_t>(3 * n));
    std::vector<T> b(bSrc.begin(), bSrc.begin() + static_cast<std::ptrdiff_t>(n));
    // Clears each left entry with the row above, whose diagonal must not be zero by then. Rows
    // (0,2,1 | 3) and (1,2,0 | 3) give f = 0.5, turning the second into (0,1.5,0 | 1.5).
    for (size_t i = 1; i < n; ++i) {
        float f = A[3 * i] / A[3 * (i - 1) + 1];
        A[3 * i] = 0;
        A[3 * i + 1] -= f * A[3 * (i - 1) + 2];
        b[i] -= b[i - 1] * f;
    }
    // Runs upwards, removing each solved value from the row above; in that example x1 = 1, then x0
    // = (3 - 1) / 2 = 1. Row 0 has no row above and is finished after the loop.
    for (size_t i = n - 1; i >= 1; --i) {
        b[i] /= A[3 * i + 1];
        b[i - 1] -= b[i] * A[3 * (i - 1) + 2];
    }
    b[0] /= A[1];
    x = b;
}

}  // namespace

void LinearEquation::SolveTridiagonal(const std::vector<float>& aSrc,
                                      const std::vector<float>& bSrc, std::vector<float>& x) {
    Solve(aSrc, bSrc, x);
}

void LinearEquation::SolveTridiagonal(const std::vector<float>& aSrc,
                                      const std::vector<platform::Vec3>& bSrc,
                                      std::vector<platform::Vec3>& x) {
    Solve(aSrc, bSrc, x);
}

void LinearEquation::DumpTridiagonal(const std::vector<float>& a, const std::vector<float>& b) {
    const size_t n = b.size();
    std::string text;
    for (size_t row = 0; row < n && 3 * row + 2 < a.size(); ++row) {
        if (row > 0) text += "\n";
        for (size_t col = 0; col < n; ++col) {
            if (col > 0) text += "\t";
            // Zero entries stay blank between their tabs.
            float v = 0;
            if (col + 1 == row) v = a[3 * row];
            if (col == row) v = a[3 * row + 1];
            if (col == row + 1) v = a[3 * row + 2];
            if (v != 0) text += NumberFormat::General(v);
        }
        text += "\t\t" + NumberFormat::General(b[row]);
    }
    platform::Log::Info(text);
}

}  // namespace vantu
