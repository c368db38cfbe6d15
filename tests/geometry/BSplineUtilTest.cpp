/*
 * Checks the static functions for uniform splines, where point i belongs to parameter i and no
 * knots are stored. CalculateBasisWeight gives the share of one point at a parameter,
 * EvaluateSpline mixes the points by such shares, and Interpolate samples the whole curve at a
 * fixed number of steps per unit.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "geometry/BSplineUtil.h"

using platform::Vec3;
using vantu::BSplineUtil;

TEST(BSplineUtil, BasisWeights) {
    EXPECT_FLOAT_EQ(BSplineUtil::CalculateBasisWeight(3, 3, 2), 0.75f);
    EXPECT_FLOAT_EQ(BSplineUtil::CalculateBasisWeight(2, 3, 2), 0.125f);
    EXPECT_FLOAT_EQ(BSplineUtil::CalculateBasisWeight(4, 3, 2), 0.125f);
    EXPECT_EQ(BSplineUtil::CalculateBasisWeight(5, 3, 2), 0);
    EXPECT_FLOAT_EQ(BSplineUtil::CalculateBasisWeight(3, 3.25f, 1), 0.75f);
    EXPECT_FLOAT_EQ(BSplineUtil::CalculateBasisWeight(4, 3.25f, 1), 0.25f);
    EXPECT_EQ(BSplineUtil::CalculateBasisWeight(5, 3.25f, 1), 0);
    // Degree 3 yields 0 even at the centre of the weight, so these functions serve no cubic
    // curves.
    EXPECT_EQ(BSplineUtil::CalculateBasisWeight(3, 3, 3), 0);
    for (int degree : {1, 2}) {
        for (float t = -1.9f; t < 3; t += 0.137f) {
            float sum = 0;
            // A weight of degree 2 reaches 1.5 to each side, so -4 to 6 covers each point that
            // matters for t between -1.9 and 3.
            for (int b = -4; b <= 6; ++b) sum += BSplineUtil::CalculateBasisWeight(b, t, degree);
            EXPECT_NEAR(sum, 1, 1e-5f) << degree << " t=" << t;
        }
    }
}

TEST(BSplineUtil, OpenInterpolationHoldsTheEnds) {
    const std::vector<Vec3> points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    std::vector<Vec3> out = BSplineUtil::Interpolate(points, 2, 2, false);
    // The open degree 2 curve runs from t = -0.5 to 3.5, where half weights on a repeated end
    // point add up to that point. Two steps per unit give 8 steps and 9 samples, with t = 1 at
    // index 3.
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out.front(), points.front());
    EXPECT_EQ(out.back(), points.back());
    // t = 1: 0.125 P0 + 0.75 P1 + 0.125 P2.
    EXPECT_EQ(out[3], Vec3(3.5f, 0.5f, 0));
    EXPECT_EQ(BSplineUtil::EvaluateSpline(points, 1, 2, false), out[3]);
    // Degree 1 passes through the points at integer parameters.
    EXPECT_EQ(BSplineUtil::EvaluateSpline(points, 2, 1, false), points[2]);
    EXPECT_EQ(BSplineUtil::EvaluateSpline(points, 2.5f, 1, false), Vec3(2, 4, 0));
}

TEST(BSplineUtil, CyclicInterpolationCloses) {
    const std::vector<Vec3> points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    std::vector<Vec3> out = BSplineUtil::Interpolate(points, 3, 2, true);
    ASSERT_EQ(out.size(), 13u);
    EXPECT_EQ(out.front(), out.back());
    // t = 0 mixes the last, first and second points.
    EXPECT_EQ(out.front(), Vec3(0.5f, 0.5f, 0));
    // Far outside the parameter range a cyclic curve still repeats.
    Vec3 far = BSplineUtil::EvaluateSpline(points, -10.5f, 2, true);
    Vec3 near = BSplineUtil::EvaluateSpline(points, 1.5f, 2, true);
    EXPECT_NEAR(far.x, near.x, 1e-5f);
    EXPECT_NEAR(far.y, near.y, 1e-5f);
}

TEST(BSplineUtil, DegenerateInputs) {
    EXPECT_EQ(BSplineUtil::EvaluateSpline({}, 1, 2, true), Vec3(0, 0, 0));
    EXPECT_EQ(BSplineUtil::EvaluateSpline({{1, 1, 1}}, 1, -1, false), Vec3(0, 0, 0));
    EXPECT_EQ(BSplineUtil::Interpolate({}, 4, 2, false).size(), 1u);
    EXPECT_THROW(BSplineUtil::Interpolate({{1, 1, 1}}, 0, 2, false), std::invalid_argument);
}
