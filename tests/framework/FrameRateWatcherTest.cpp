/*
 * Feeds chosen frame times to a frame-rate watcher and checks when it measures, which rate it
 * reports and which callback it calls. Each frame sets the global delta time before updating the
 * watcher, and the clock is reset before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/FrameRateWatcher.h"
#include "platform/core/Time.h"

using vantu::FrameRateWatcher;

namespace {

struct Watched {
    // Declared before the watcher, so they exist before its callbacks can use them. The callbacks
    // capture this, so a Watched must not be copied or moved.
    std::vector<float> lows, highs;
    FrameRateWatcher watcher{40.0f, [this](float r) { lows.push_back(r); }, 50.0f,
                             [this](float r) { highs.push_back(r); }};
};

void Frame(FrameRateWatcher& w, float dt) {
    platform::Time::BeginFrame(dt);
    w.Update();
}

class FrameRateWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Time::Reset(); }
};

TEST_F(FrameRateWatcherTest, RateIsTheGeometricMeanNotTheArithmetic) {
    // 42.4 is below 43; the arithmetic mean (45) would not be.
    Watched w;
    w.watcher.lowThreshold = 43;
    w.watcher.Check(10);
    // Five frames at 30 and five at 60 give sqrt(30 * 60) = 42.43.
    for (int i = 0; i < 10; ++i) Frame(w.watcher, i % 2 ? 1.0f / 60 : 1.0f / 30);
    ASSERT_EQ(w.lows.size(), 1u);
    EXPECT_NEAR(w.lows[0], 42.43f, 0.01f);
    EXPECT_TRUE(w.highs.empty());
}

TEST_F(FrameRateWatcherTest, FreshWatcherChecksOnItsFirstUpdateAndThenWaits) {
    Watched w;
    Frame(w.watcher, 1.0f / 20);
    ASSERT_EQ(w.lows.size(), 1u);
    EXPECT_NEAR(w.lows[0], 20.0f, 1e-3f);
    EXPECT_EQ(w.watcher.checkFrameTimer, FrameRateWatcher::kNoCheck);
    // With no check pending, even 100 slow frames report nothing.
    for (int i = 0; i < 100; ++i) Frame(w.watcher, 1.0f / 20);
    EXPECT_EQ(w.lows.size(), 1u);
}

TEST_F(FrameRateWatcherTest, CheckDelayCountsUpdates) {
    Watched w;
    Frame(w.watcher, 1.0f / 100);  // the fresh check
    ASSERT_EQ(w.highs.size(), 1u);
    w.watcher.Check(10);
    // Nine updates are one short of the delay; the tenth measures.
    for (int i = 0; i < 9; ++i) Frame(w.watcher, 1.0f / 100);
    EXPECT_EQ(w.highs.size(), 1u);
    Frame(w.watcher, 1.0f / 100);
    ASSERT_EQ(w.highs.size(), 2u);
    EXPECT_NEAR(w.highs[1], 100.0f, 0.01f);

    Frame(w.watcher, 1.0f / 100);
    // A delay of 0 measures at once, without waiting for Update, and clears the counted frames.
    w.watcher.Check(0);
    EXPECT_EQ(w.highs.size(), 3u);
    EXPECT_EQ(w.watcher.deltaTimeFrames, 0);
}

TEST_F(FrameRateWatcherTest, RateOnAThresholdCallsNeither) {
    auto run = [](FrameRateWatcher& w) {
        w.Check(3);
        for (float dt : {1.0f / 30, 1.0f / 45, 1.0f / 60}) Frame(w, dt);
    };
    // Gets the exact float rate from a first run, so the thresholds below equal it without
    // rounding differences.
    Watched probe;
    probe.watcher.lowThreshold = 1000;
    run(probe.watcher);
    ASSERT_EQ(probe.lows.size(), 1u);
    float rate = probe.lows[0];

    Watched w;
    w.watcher.lowThreshold = rate;
    w.watcher.highThreshold = rate;
    run(w.watcher);
    EXPECT_TRUE(w.lows.empty());
    EXPECT_TRUE(w.highs.empty());
    EXPECT_EQ(w.watcher.checkFrameTimer, FrameRateWatcher::kNoCheck);
}

TEST_F(FrameRateWatcherTest, CheckWithNoFramesCallsNeither) {
    Watched w;
    w.watcher.CheckImmediately();
    EXPECT_TRUE(w.lows.empty());
    EXPECT_TRUE(w.highs.empty());
}

}  // namespace
