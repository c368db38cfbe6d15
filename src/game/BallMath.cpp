#include "game/BallMath.h"

#include <cmath>
#include <limits>

namespace tumblix {

// Doubling past the type's largest power of two would wrap and never reach x, so beyond
// it the answer is the type's bit width less one.
int BallMath::Log2(int x) {
    if (x > (1 << 30)) return 31;
    int count = 0;
    for (int v = 1; v < x; v <<= 1) ++count;
    return count;
}

int BallMath::Log2(std::int64_t x) {
    if (x > (std::int64_t(1) << 62)) return 63;
    int count = 0;
    for (std::int64_t v = 1; v < x; v <<= 1) ++count;
    return count;
}

float BallMath::GetScaleByLogNumber(int logNumber) {
    auto a = static_cast<float>(std::int64_t(logNumber) + 8);
    return static_cast<float>(std::log(static_cast<double>(a)) / std::log(3.0));
}

int BallMath::NumberFromValue(std::int64_t v) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (v > kMax) return static_cast<int>(v % kMax);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

int BallMath::NumberFromLogNumber(int logNumber) {
    auto v = static_cast<std::int64_t>(std::uint64_t(1) << (logNumber & 63));
    return NumberFromValue(v);
}

}  // namespace tumblix
