#pragma once
// Tridiagonal systems, stored three floats per row: left, diagonal, right.
#include <vector>

#include "platform/core/Math.h"

namespace vantu {

class LinearEquation {
public:
    // Thomas algorithm without pivoting; the size is x.size(). Throws std::invalid_argument
    // when aSrc or bSrc are shorter than that size needs.
    static void SolveTridiagonal(const std::vector<float>& aSrc, const std::vector<float>& bSrc,
                                 std::vector<float>& x);
    static void SolveTridiagonal(const std::vector<float>& aSrc,
                                 const std::vector<platform::Vec3>& bSrc,
                                 std::vector<platform::Vec3>& x);
    // Logs the system, one row a line, as one message.
    static void DumpTridiagonal(const std::vector<float>& a, const std::vector<float>& b);
};

}  // namespace vantu
