/*
 * Compares percentiles read from a binned histogram of frame times with those of the same frames
 * sorted, then tries empty, negative, NaN and cleared input. Answers are bin middles, so the
 * tolerances are about half a bin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/FrameTimeHistogram.h"

using platform::FrameTimeHistogram;

namespace {

float SortedPercentile(std::vector<float> v, double q) {
    std::sort(v.begin(), v.end());
    // The cap keeps q = 1 on the last element instead of one past it.
    return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

}  // namespace

TEST(FrameTimeHistogram, PercentilesMatchSortedFramesWithinABin) {
    std::vector<float> frames;
    for (int i = 0; i < 5000; ++i)
        frames.push_back(2.0f + static_cast<float>((i * 37) % 1000) * 0.013f);
    frames.push_back(250.4f);    // a stall
    frames.push_back(16000.0f);  // beyond the last bin
    FrameTimeHistogram h;
    for (float f : frames) h.Add(f);
    EXPECT_EQ(h.count(), frames.size());
    for (double q : {0.0, 0.5, 0.95, 0.99})
        EXPECT_NEAR(h.Percentile(q), SortedPercentile(frames, q), 0.006) << q;
    // 0.9998 * 5002 frames is 5000.9996, so index 5000: the 250.4 stall, reported as the middle of
    // a wider bin.
    EXPECT_NEAR(h.Percentile(0.9998), 250.5f, 0.01f);
    EXPECT_NEAR(h.Percentile(1.0), 9999.5f, 0.01f);  // the last bin holds the slower ones
}

TEST(FrameTimeHistogram, EmptyOddAndClearedInputs) {
    FrameTimeHistogram h;
    EXPECT_EQ(h.Percentile(0.5), 0.0f);
    h.Add(-1.0f);
    h.Add(std::nanf(""));
    EXPECT_EQ(h.count(), 2u);
    EXPECT_NEAR(h.Percentile(0.5), 0.005f, 1e-6f);
    h.Clear();
    EXPECT_EQ(h.count(), 0u);
    h.Add(16.67f);
    EXPECT_NEAR(h.Percentile(0.5), 16.675f, 1e-4f);
}
