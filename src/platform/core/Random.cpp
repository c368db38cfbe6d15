/*
 * Runs one integer generator behind two front ends: Random draws from a process-wide state,
 * RandomStream from its own array. Both seed and step through the same helpers, and integer ranges
 * share RangeOf.
 */
#include "platform/core/Random.h"

#include <chrono>
#include <random>

namespace platform {
namespace {
// xoshiro-style state seeded by splitmix64: identical sequences on every platform.
uint64_t g_state[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                       0x2545F4914F6CDD1Dull};

// Advances x through the reference, so four calls in SeedState give four different words. At most
// one can be zero, which avoids the all-zero state that Next could never leave.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void SeedState(uint64_t* state, uint64_t seed) {
    for (int i = 0; i < 4; ++i) state[i] = SplitMix(seed);
}

uint64_t Next(uint64_t* s) {
    uint64_t result = Rotl(s[1] * 5, 7) * 9;
    // Saved now because s[1] is overwritten below; the XOR lines depend on their order.
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int RangeOf(uint64_t next, int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits since max - min can overflow an int. For 5..15 the span is 10, and a draw
    // of 23 gives 5 + 3 = 8.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(next % span));
}
}  // namespace

void Random::Seed(uint64_t seed) { SeedState(g_state, seed); }

uint64_t Random::NextU64() { return Next(g_state); }

// Keeps 24 bits, which a float holds exactly; the largest result is 16777215 / 16777216, below 1.
float Random::Value() { return static_cast<float>(NextU64() >> 40) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) {
    float v = static_cast<float>(NextU64() >> 40) * (1.0f / 16777215.0f);
    return min + (max - min) * v;
}

int Random::Range(int min, int max) {
    // Returns before drawing, so an empty range doesn't advance the sequence.
    if (max <= min) return min;
    return RangeOf(NextU64(), min, max);
}

uint64_t Random::EntropySeed() {
    uint64_t seed = static_cast<uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No entropy source: the clock alone still differs between installs.
    }
    return SplitMix(seed);
}

RandomStream::RandomStream(uint64_t seed) { SeedState(_state, seed); }

uint64_t RandomStream::NextU64() { return Next(_state); }

int RandomStream::Range(int min, int max) {
    if (max <= min) return min;
    return RangeOf(NextU64(), min, max);
}

}  // namespace platform
