/*
 * Pins down the arithmetic that links a ball's number, its base-2 logarithm and its scale. Log2
 * rounds up, and the number functions turn a logarithm or a 64-bit value into an int that wraps
 * instead of overflowing. Most cases sit at the limits of the two integer widths.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "game/BallMath.h"

using tumblix::BallMath;

namespace {

TEST(BallMathTest, Log2BothWidths) {
    struct Case {
        std::int64_t x;
        int log;
    };
    // Rounds up between powers, so 2049 gives 12, and gives 0 for zero and negative input.
    const Case cases[] = {{-3, 0}, {0, 0},     {1, 0},     {2, 1},       {3, 2},
                          {4, 2},  {2048, 11}, {2049, 12}, {1 << 30, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(BallMath::Log2(static_cast<int>(c.x)), c.log) << c.x;
        EXPECT_EQ(BallMath::Log2(c.x), c.log) << c.x;
    }
    EXPECT_EQ(BallMath::Log2(std::int64_t(1) << 62), 62);
}

TEST(BallMathTest, Log2AboveTheLargestPowerEnds) {
    EXPECT_EQ(BallMath::Log2((1 << 30) + 1), 31);
    EXPECT_EQ(BallMath::Log2(2147483647), 31);
    EXPECT_EQ(BallMath::Log2((std::int64_t(1) << 62) + 1), 63);
}

TEST(BallMathTest, GetScaleByLogNumber) {
    // The four points fit the base-3 logarithm of logNumber + 8: 1 gives log3(9) = 2, 4 gives
    // log3(12) = 2.262 and 19 gives log3(27) = 3.
    EXPECT_FLOAT_EQ(BallMath::GetScaleByLogNumber(1), 2.0f);
    EXPECT_NEAR(BallMath::GetScaleByLogNumber(4), 2.262f, 1e-3f);
    EXPECT_NEAR(BallMath::GetScaleByLogNumber(11), 2.680f, 1e-3f);
    EXPECT_FLOAT_EQ(BallMath::GetScaleByLogNumber(19), 3.0f);
}

TEST(BallMathTest, NumberWrapsAboveTheLargestInt) {
    struct Case {
        int logNumber;
        int number;
    };
    const Case cases[] = {{1, 2}, {11, 2048}, {30, 1073741824}, {31, 1}, {32, 2}, {62, 1 << 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(BallMath::NumberFromLogNumber(c.logNumber), c.number) << c.logNumber;
        EXPECT_EQ(BallMath::NumberFromValue(std::int64_t(1) << c.logNumber), c.number);
    }
    // 2^n for n in 31..62 gives 2^(n mod 31).
    EXPECT_EQ(BallMath::NumberFromLogNumber(45), 1 << 14);
    // The shift count is taken AND 63, so 64 is 2^0.
    EXPECT_EQ(BallMath::NumberFromLogNumber(64), 1);
}

}  // namespace
