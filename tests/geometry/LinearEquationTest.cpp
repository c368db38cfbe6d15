#include <gtest/gtest.h>

#include <stdexcept>

#include "geometry/LinearEquation.h"
#include "support/LogCapture.h"

using platform::Vec3;
using vantu::LinearEquation;

TEST(LinearEquation, SolvesTridiagonalSystems) {
    // [2 1 0 0; 1 4 1 0; 0 1 4 1; 0 0 1 2] x = A * (1, -2, 3, 0.5)
    const std::vector<float> a = {0, 2, 1, 1, 4, 1, 1, 4, 1, 1, 2, 0};
    const std::vector<float> expected = {1, -2, 3, 0.5f};
    std::vector<float> b = {0, -4, 10.5f, 4};
    std::vector<float> x(4);
    LinearEquation::SolveTridiagonal(a, b, x);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], expected[i], 1e-5f);
    EXPECT_EQ(b, (std::vector<float>{0, -4, 10.5f, 4})) << "inputs stay untouched";

    std::vector<Vec3> bv, xv(4);
    for (float v : b) bv.push_back({v, 2 * v, -v});
    LinearEquation::SolveTridiagonal(a, bv, xv);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xv[i].x, expected[i], 1e-5f);
        EXPECT_NEAR(xv[i].y, 2 * expected[i], 1e-5f);
        EXPECT_NEAR(xv[i].z, -expected[i], 1e-5f);
    }
}

TEST(LinearEquation, ShortInputsThrow) {
    std::vector<float> x(3);
    EXPECT_THROW(LinearEquation::SolveTridiagonal({0, 1, 0, 1, 1, 0}, {1, 1, 1}, x),
                 std::invalid_argument);
    EXPECT_THROW(LinearEquation::SolveTridiagonal({0, 1, 0, 1, 1, 0, 1, 1, 0}, {1, 1}, x),
                 std::invalid_argument);
}

TEST(LinearEquation, DumpLogsOneMessage) {
    testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
    LinearEquation::DumpTridiagonal({0, 2, 1, 1, 3, 0.5f, 0.25f, 4, 0}, {5, 6, 7});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "2\t1\t\t\t5\n1\t3\t0.5\t\t6\n\t0.25\t4\t\t7");
}
