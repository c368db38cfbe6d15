#include "platform/render/AppHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// The desktop loop runs until the frame says stop, with wall-clock steps; a stall is one
// target frame, not a leap the game would have to catch up on.
TEST(AppHost, RunsFramesUntilOneSaysStopAndCountsAStallAsOneTargetFrame) {
    std::vector<float> steps;
    platform::AppHost::RunFrames([&](float dt) {
        steps.push_back(dt);
        if (steps.size() == 2) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (steps.size() == 4) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return steps.size() < 5;
    });
    ASSERT_EQ(steps.size(), 5u);
    for (float dt : steps) {
        EXPECT_GT(dt, 0.0f);
        EXPECT_LE(dt, 0.25f);
    }
    EXPECT_FLOAT_EQ(steps[2], 1.0f / 60.0f);  // after the 300 ms stall
    EXPECT_GE(steps[4], 0.019f);               // an ordinary slow frame keeps its length
    EXPECT_TRUE(platform::AppHost::CanQuit());
}
