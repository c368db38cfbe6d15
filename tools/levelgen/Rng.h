#pragma once
// A small generator with its own mapping to ranges, so a recipe and seed give the same
// level on every compiler (the standard distributions differ between libraries).
#include <cstdint>

namespace levelgen {

class Rng {
public:
    explicit Rng(uint64_t seed) : _state(seed ^ 0x6A09E667F3BCC909ull) {}

    uint64_t Next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Uniform in [0, n).
    int Index(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t _state;
};

}  // namespace levelgen
