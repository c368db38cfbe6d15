#pragma once
// Number rules of the ball family until the ball classes exist: Log2 belongs to Ball,
// GetScaleByLogNumber to Numbes, and Number to every ball's Number property. Move them
// there (keeping these names) when Ball and Numbes are written.
#include <cstdint>

namespace tumblix {

class BallMath {
public:
    // The exponent of the smallest power of two that is at least x (0 for x <= 1).
    static int Log2(int x);
    static int Log2(std::int64_t x);
    // A number ball's uniform scale in endless mode: log base 3 of (logNumber + 8).
    static float GetScaleByLogNumber(int logNumber);
    // A ball's Number from its 64-bit value: above 2^31 - 1 the remainder by 2^31 - 1
    // (so 2^31 gives 1), otherwise the low 32 bits.
    static int NumberFromValue(std::int64_t v);
    // The player's Number: the value is 1 shifted left by (logNumber AND 63).
    static int NumberFromLogNumber(int logNumber);
};

}  // namespace tumblix
