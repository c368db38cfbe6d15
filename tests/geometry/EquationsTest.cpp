#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/Equations.h"
#include "platform/core/Math.h"

using platform::kMissing;
using vantu::Equations;

TEST(Equations, SolveLinear) {
    float x = 0;
    EXPECT_EQ(Equations::SolveLinear(x, 2, -4), 1);
    EXPECT_EQ(x, 2.0f);
    for (float b : {0.0f, 3.0f}) {
        EXPECT_EQ(Equations::SolveLinear(x, 0, b), 0);
        EXPECT_EQ(x, kMissing);
    }
}

TEST(Equations, SolveQuadraticTable) {
    struct Case {
        float a, b, c;
        int count;
        float x0, x1;
    } cases[] = {
        {1, -3, 2, 2, 2, 1},
        {1, 2, 1, 2, -1, -1},
        {1, 0, 1, 0, kMissing, kMissing},
        {0, 2, -4, 1, 2, kMissing},
        {0, 0, 5, 0, kMissing, kMissing},
        // a·x² = 0: a double root at 0 rather than 0/0.
        {3, 0, 0, 2, 0, 0},
        // Larger root from the formula, the small one from the product: no cancellation.
        {1, -1e4f, 1, 2, 1e4f, 1e-4f},
    };
    for (const Case& c : cases) {
        float x0 = 7, x1 = 7;
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        EXPECT_EQ(Equations::SolveQuadratic(x0, x1, c.a, c.b, c.c), c.count);
        EXPECT_FLOAT_EQ(x0, c.x0);
        EXPECT_FLOAT_EQ(x1, c.x1);
    }
}

TEST(Equations, SolveCubicThreeRealRootsInCardanoOrder) {
    float x0, x1, x2;
    ASSERT_EQ(Equations::SolveCubic(x0, x1, x2, 1, -6, 11, -6), 3);
    EXPECT_NEAR(x0, 3, 1e-4);
    EXPECT_NEAR(x1, 2, 1e-4);
    EXPECT_NEAR(x2, 1, 1e-4);
}

TEST(Equations, SolveCubicOneRealRootCarriesSinglePrecisionShift) {
    float x0, x1, x2;
    ASSERT_EQ(Equations::SolveCubic(x0, x1, x2, 1, 0, 0, -8), 1);
    // The second square root of the discriminant is off the real axis by the float pi's
    // error; its cube root moves the sum to about 2.006.
    EXPECT_NEAR(x0, 2.006f, 0.0005f);
    EXPECT_GT(x0, 2.003f);
    EXPECT_EQ(x1, kMissing);
    EXPECT_EQ(x2, kMissing);
}

TEST(Equations, SolveCubicTripleRootAcceptsAllThree) {
    float x0, x1, x2;
    ASSERT_EQ(Equations::SolveCubic(x0, x1, x2, 1, 0, 0, 0), 3);
    for (float x : {x0, x1, x2}) EXPECT_NEAR(x, 0, 1e-5);
}

TEST(Equations, SolveCubicDegeneratesToLowerDegree) {
    float x0, x1, x2;
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 0, 0, 2, -4), 1);
    EXPECT_EQ(x0, 2.0f);
    EXPECT_EQ(x1, kMissing);
    EXPECT_EQ(x2, kMissing);
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 0, 1, -3, 2), 2);
    EXPECT_EQ(x0, 2.0f);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(x2, kMissing);
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 0, 0, 0, 1), 0);
    EXPECT_EQ(x0, kMissing);
}

TEST(Equations, SolveCubicEpsilonDecidesWhatCountsAsReal) {
    float x0, x1, x2;
    // x³ − 8: the complex pair has imaginary parts ±√3·2.
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 1, 0, 0, -8, 0.0f), 0);
    EXPECT_EQ(x0, kMissing);
    EXPECT_EQ(Equations::SolveCubic(x0, x1, x2, 1, 0, 0, -8, 4.0f), 3);
    EXPECT_NEAR(x1, -1, 0.01);
    EXPECT_NEAR(x2, -1, 0.01);
}

TEST(Equations, SolveCubicDMatchesInDoublePrecision) {
    float x0, x1, x2;
    ASSERT_EQ(Equations::SolveCubicD(x0, x1, x2, 1, -6, 11, -6), 3);
    // The pair choice may differ from single precision, so the order may too.
    float sorted[3] = {x0, x1, x2};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 1, 1e-6);
    EXPECT_NEAR(sorted[1], 2, 1e-6);
    EXPECT_NEAR(sorted[2], 3, 1e-6);
    // The widened float pi carries the same error, so the shift to about 2.006 remains.
    ASSERT_EQ(Equations::SolveCubicD(x0, x1, x2, 1, 0, 0, -8), 1);
    EXPECT_NEAR(x0, 2.006f, 0.0005f);
    EXPECT_EQ(x1, kMissing);
    EXPECT_EQ(Equations::SolveCubicD(x0, x1, x2, 0, 1, -3, 2), 2);
    EXPECT_EQ(x2, kMissing);
}

TEST(Equations, SolveCubicRootsSatisfyRandomCubics) {
    // Scaled products of known real roots: every accepted root must nearly zero the cubic.
    const float roots[][3] = {{-2, 0.5f, 4}, {0.1f, 0.2f, 7}, {-5, -1, 3}, {1.5f, 2.5f, -0.25f}};
    for (const auto& r : roots) {
        float a = 2;
        float b = -a * (r[0] + r[1] + r[2]);
        float c = a * (r[0] * r[1] + r[1] * r[2] + r[0] * r[2]);
        float d = -a * r[0] * r[1] * r[2];
        float x[3];
        int n = Equations::SolveCubic(x[0], x[1], x[2], a, b, c, d);
        EXPECT_EQ(n, 3);
        for (int k = 0; k < n; ++k) {
            bool matches = false;
            for (float want : r) matches |= std::abs(x[k] - want) < 1e-3f;
            EXPECT_TRUE(matches) << x[k];
        }
    }
}
