#include <gtest/gtest.h>

#include "geometry/PathPointEqualizer.h"
#include "support/LogCapture.h"

using platform::Vec3;
using vantu::PathPointEqualizer;

TEST(PathPointEqualizer, EqualSteps) {
    struct Case {
        std::vector<Vec3> path;
        float step;
        std::vector<Vec3> expected;
    } cases[] = {
        {{{0, 0, 0}, {10, 0, 0}}, 4, {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}}},
        {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
         4,
         {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {10, 0, 2}, {10, 0, 6}}},
        // The end itself is left out, zero-length and short segments are passed over.
        {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 2, 0}, {0, 8, 0}},
         2,
         {{0, 0, 0}, {0, 2, 0}, {0, 4, 0}, {0, 6, 0}}},
        {{{1, 1, 1}}, 1, {}},
        {{}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> out = PathPointEqualizer::Equalize(c.path, c.step);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-5f);
            EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-5f);
            EXPECT_NEAR(out[i].z, c.expected[i].z, 1e-5f);
        }
    }
}

TEST(PathPointEqualizer, GivesUpOnEndlessWalks) {
    {
        testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
        std::vector<Vec3> out = PathPointEqualizer::Equalize({{0, 0, 0}, {1, 0, 0}}, 0);
        EXPECT_EQ(out.size(), 10001u);
        ASSERT_EQ(log.Count(platform::LogType::Error), 1);
        EXPECT_EQ(log.lines.back().message, "TooLongPath(0) 0/2\t 0\t 0  --  0 1");
    }
    {
        std::vector<Vec3> path;
        for (int i = 0; i <= 10001; ++i) path.push_back({static_cast<float>(i) * 0.5f, 0, 0});
        testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
        std::vector<Vec3> out = PathPointEqualizer::Equalize(path, 100000);
        EXPECT_EQ(out.size(), 1u);
        ASSERT_EQ(log.Count(platform::LogType::Error), 1);
        EXPECT_EQ(log.lines.back().message.rfind("TooLongPath(1) 10000/10002\t 0\t 100000", 0), 0u);
    }
}
