// The shared test helpers: a comparison that passes wrongly hides every fault it checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "support/LogCapture.h"
#include "support/MathExpect.h"

using platform::Quat;
using platform::Vec3;

TEST(TestSupport, VectorNearIsPerComponentAndFailsOnNaN) {
    // Every comparison with NaN is false, so a check written as "difference greater than
    // tolerance" would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        // Against (1, 2, 3) and a tolerance of 0.002, offsets of 0.001 on all three axes pass,
        // while 0.01 on a single axis fails.
        Vec3 actual;
        bool near;
    } cases[] = {
        {{1, 2, 3}, true},      {{1.001f, 1.999f, 3.001f}, true}, {{1.01f, 2, 3}, false},
        {{1, 2.01f, 3}, false}, {{1, 2, 2.99f}, false},           {{nan, 2, 3}, false},
        {{1, 2, nan}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.actual.x) + " " +
                     ::testing::PrintToString(c.actual.y) + " " +
                     ::testing::PrintToString(c.actual.z));
        // The outcome is turned into a bool so that an expected mismatch does not itself fail the
        // test.
        EXPECT_EQ(bool(testsupport::Near(c.actual, {1, 2, 3}, 0.002f)), c.near);
    }
    const std::string message = testsupport::Near({1, 2, 3}, {1, 2, 4}, 0.5f).message();
    EXPECT_NE(message.find("(1, 2, 3) is not within 0.5 of (1, 2, 4)"), std::string::npos)
        << message;
}

TEST(TestSupport, RotationNearComparesRotationsNotComponents) {
    const Quat q = platform::Euler(10, 20, 30);
    // A quaternion and its negation describe the same rotation, though every component differs.
    EXPECT_TRUE(testsupport::RotationNear(q, Quat(-q.x, -q.y, -q.z, -q.w), 1e-3f));
    // Half a degree of turn is bracketed from both sides: a tolerance of 0.6 accepts it and 0.4
    // refuses it.
    EXPECT_TRUE(testsupport::RotationNear(q * platform::Euler(0, 0.5f, 0), q, 0.6f));
    EXPECT_FALSE(testsupport::RotationNear(q * platform::Euler(0, 0.5f, 0), q, 0.4f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // No two rotations are more than 180 degrees apart, so this tolerance admits any real one and
    // only the NaN can cause the refusal.
    EXPECT_FALSE(testsupport::RotationNear(Quat(nan, 0, 0, 1), q, 180));
}

TEST(TestSupport, LogCaptureKeepsTheLinesOfItsLifetime) {
    platform::Log::Info("before");
    std::vector<testsupport::LogCapture::Line> lines;
    {
        testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
        platform::Log::Info("loaded level 3");
        platform::Log::Error("no file Level9.json");
        platform::Log::Error("no file Level10.json");
        EXPECT_EQ(log.Count(platform::LogType::Error), 2);
        EXPECT_TRUE(log.HasInfo("loaded"));
        EXPECT_FALSE(log.HasInfo("level 3"));  // a prefix, not a part
        EXPECT_TRUE(log.Contains(platform::LogType::Info, "level 3"));
        EXPECT_FALSE(log.HasError("loaded"));  // another type
        EXPECT_TRUE(log.HasError("no file Level10"));
        // Copied out before the capture goes out of scope, so the count below also shows that
        // "before" and "after" were left out.
        lines = log.lines;
    }
    platform::Log::Info("after");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].message, "loaded level 3");
    EXPECT_EQ(lines[2].type, platform::LogType::Error);
}
