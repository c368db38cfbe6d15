#pragma once
// One global uniform generator, seedable so headless runs repeat exactly.
#include <cstdint>

namespace platform {

class Random {
public:
    static void Seed(uint64_t seed);
    // Uniform in [0, 1).
    static float Value();
    // Uniform float in [min, max].
    static float Range(float min, float max);
    // Uniform integer in [min, max) (max exclusive); min when max <= min.
    static int Range(int min, int max);
    static uint64_t NextU64();
};

}  // namespace platform
