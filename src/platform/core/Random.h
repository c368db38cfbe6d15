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
    // A seed from the device's entropy source and the clock: differs from run to run.
    static uint64_t EntropySeed();
};

// A generator of its own: the same seed gives the same sequence as the global one, and
// drawing from it leaves the global sequence alone.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed);
    uint64_t NextU64();
    // Uniform integer in [min, max) (max exclusive); min when max <= min.
    int Range(int min, int max);

private:
    uint64_t _state[4];
};

}  // namespace platform
