#pragma once
// Percentiles of frame times in fixed memory: a run of hours keeps counts in bins, not
// every frame. Bins are 0.01 ms wide up to 100 ms and 1 ms wide up to 10 s; slower
// frames count in the last bin. A percentile is the middle of its bin.
#include <cstdint>
#include <vector>

namespace platform {

class FrameTimeHistogram {
public:
    FrameTimeHistogram();
    void Add(float ms);
    uint64_t count() const { return _count; }
    // The frame time below which the share q (0..1) of the frames lie; 0 with no frames.
    float Percentile(double q) const;
    void Clear();

private:
    std::vector<uint32_t> _bins;
    uint64_t _count = 0;
};

}  // namespace platform
