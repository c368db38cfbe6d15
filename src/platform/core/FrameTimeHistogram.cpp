#include "platform/core/FrameTimeHistogram.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kFineBins = 10000;   // 0.01 ms each, up to 100 ms
constexpr int kCoarseBins = 9900;  // 1 ms each, from 100 ms up to 10 s
constexpr float kFineLimitMs = 100.0f;

int BinOf(float ms) {
    if (!(ms > 0)) return 0;  // also NaN
    if (ms < kFineLimitMs) return std::min(kFineBins - 1, static_cast<int>(ms * 100.0f));
    const float coarse = std::floor(ms - kFineLimitMs);
    if (coarse >= static_cast<float>(kCoarseBins - 1)) return kFineBins + kCoarseBins - 1;
    return kFineBins + static_cast<int>(coarse);
}

float MiddleOf(int bin) {
    if (bin < kFineBins) return (static_cast<float>(bin) + 0.5f) * 0.01f;
    return kFineLimitMs + static_cast<float>(bin - kFineBins) + 0.5f;
}

}  // namespace

FrameTimeHistogram::FrameTimeHistogram() : _bins(kFineBins + kCoarseBins, 0) {}

void FrameTimeHistogram::Add(float ms) {
    uint32_t& bin = _bins[static_cast<size_t>(BinOf(ms))];
    if (bin == UINT32_MAX) return;  // billions of frames in one bin: the share hardly moves
    ++bin;
    ++_count;
}

float FrameTimeHistogram::Percentile(double q) const {
    if (_count == 0) return 0;
    // The same rank as sorted[min(n - 1, floor(q * n))] over every frame.
    uint64_t rank = static_cast<uint64_t>(std::max(0.0, q) * static_cast<double>(_count));
    if (rank >= _count) rank = _count - 1;
    uint64_t seen = 0;
    for (size_t i = 0; i < _bins.size(); ++i) {
        seen += _bins[i];
        if (seen > rank) return MiddleOf(static_cast<int>(i));
    }
    return MiddleOf(static_cast<int>(_bins.size()) - 1);
}

void FrameTimeHistogram::Clear() {
    std::fill(_bins.begin(), _bins.end(), 0u);
    _count = 0;
}

}  // namespace platform
