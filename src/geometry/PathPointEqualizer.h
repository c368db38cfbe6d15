#pragma once
// Resamples a polyline at equal distances along its length.
#include <vector>

#include "platform/core/Math.h"

namespace vantu {

class PathPointEqualizer {
public:
    // Walks at most this many steps (points emitted plus segments passed).
    static constexpr int kMaxSteps = 10000;

    // The first point, then the points stepLength, 2 stepLength, ... along the path that lie
    // strictly before its end. Fewer than two points give an empty list. A walk longer than
    // kMaxSteps logs an error and returns the points made so far.
    static std::vector<platform::Vec3> Equalize(const std::vector<platform::Vec3>& points,
                                                float stepLength);
};

}  // namespace vantu
