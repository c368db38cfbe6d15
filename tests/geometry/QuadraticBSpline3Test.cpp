#include <gtest/gtest.h>

#include "geometry/QuadraticBSpline3.h"
#include "platform/core/Math.h"
#include "support/MathExpect.h"

using platform::kMissing;
using platform::Vec3;
using vantu::QuadraticBSpline3;

namespace {
constexpr float kSplineTol = 1e-5f;
}  // namespace

TEST(QuadraticBSpline3, CoefficientsEndsAndJoints) {
    Vec3 p0{0, 0, 0}, p1{2, 1, 4}, p2{6, -1, 5}, p3{7, 3, 9};
    QuadraticBSpline3 s(p0, p1, p2, 3);
    EXPECT_VEC3_NEAR(s.a2(), p0 * 0.5f - p1 + p2 * 0.5f, kSplineTol);
    EXPECT_VEC3_NEAR(s.Evaluate(2.5f), (p0 + p1) * 0.5f, kSplineTol);
    EXPECT_VEC3_NEAR(s.Evaluate(3.5f), (p1 + p2) * 0.5f, kSplineTol);
    EXPECT_VEC3_NEAR(s.Evaluate(3.0f), (p0 + p1 * 6 + p2) / 8, kSplineTol);
    Vec3 pos, tan;
    s.Evaluate(pos, tan, 2.5f);
    EXPECT_VEC3_NEAR(tan, p1 - p0, kSplineTol);
    s.Evaluate(pos, tan, 3.5f);
    EXPECT_VEC3_NEAR(tan, p2 - p1, kSplineTol);

    // The next segment starts where this one ends, with the same derivative.
    QuadraticBSpline3 next(p1, p2, p3, 4);
    Vec3 pos2, tan2;
    next.Evaluate(pos2, tan2, 3.5f);
    EXPECT_VEC3_NEAR(pos2, pos, kSplineTol);
    EXPECT_VEC3_NEAR(tan2, tan, kSplineTol);

    // A reflected first value makes the curve pass through the point itself.
    QuadraticBSpline3 first(p1 * 2 - p2, p1, p2, 0);
    EXPECT_VEC3_NEAR(first.Evaluate(0), p1, kSplineTol);
}

TEST(QuadraticBSpline3, CurvatureOfStraightBentAndFlatSegments) {
    QuadraticBSpline3 straight({0, 0, 0}, {0, 0, 1}, {0, 0, 2}, 0);
    EXPECT_EQ(straight.EvaluateCurvature(0, 0.01f), 0);
    QuadraticBSpline3 gentle({-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0);
    QuadraticBSpline3 sharp({-1, 0, 0}, {0, 0, 4}, {1, 0, 0}, 0);
    EXPECT_GT(gentle.EvaluateCurvature(0, 0.01f), 0.5f);
    EXPECT_GT(sharp.EvaluateCurvature(0, 0.01f), gentle.EvaluateCurvature(0, 0.01f));
    // Three equal points: both tangents are zero vectors.
    QuadraticBSpline3 point({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0);
    EXPECT_EQ(point.EvaluateCurvature(0, 0.01f), 0);
    // Zero derivative at the curve's middle on one side only: 1/dt times a unit length.
    QuadraticBSpline3 stop({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 0);
    EXPECT_NEAR(stop.EvaluateCurvature(0.005f, 0.01f), 100, 1e-3);
}

TEST(QuadraticBSpline3, NearestOnStraightSegmentIsFootOfPerpendicular) {
    QuadraticBSpline3 s({0, 0, -1}, {0, 0, 0}, {0, 0, 1}, 5);
    struct Case {
        float z;
        bool found;
    } cases[] = {{0.2f, true}, {-0.5f, true}, {0.5005f, true}, {0.6f, false}, {-0.6f, false}};
    for (const Case& c : cases) {
        Vec3 n, tan;
        float t;
        SCOPED_TRACE(c.z);
        EXPECT_EQ(s.GetNearest(n, tan, t, {3, 1, c.z}), c.found);
        if (c.found) {
            EXPECT_VEC3_NEAR(n, {0, 0, c.z}, kSplineTol);
            EXPECT_VEC3_NEAR(tan, {0, 0, 1}, kSplineTol);
            EXPECT_NEAR(t, 5 + c.z, 1e-5);
        } else {
            EXPECT_EQ(t, kMissing);
            EXPECT_VEC3_NEAR(n, s.a0(), 0);
            EXPECT_VEC3_NEAR(tan, s.a1(), 0);
        }
    }
}

// Control points a hair off a straight line (a road whose points are spaced 7.733 apart)
// give a tiny a2 and an ill-conditioned cubic; the nearest point must still be found, and
// a point past the segment's end must still not be.
TEST(QuadraticBSpline3, NearestOnAlmostStraightSegmentIsFound) {
    QuadraticBSpline3 s({0, 0, 0}, {0, 0, 7.733f}, {0.001f, 0, 15.466f}, 1);
    for (float z = 4.0f; z <= 11.5f; z += 0.5f) {
        Vec3 n, tan;
        float t;
        SCOPED_TRACE(z);
        ASSERT_TRUE(s.GetNearest(n, tan, t, {0.5f, 1, z}));
        EXPECT_NEAR(n.z, z, 1e-3);
        EXPECT_NEAR(n.x, 0, 1e-3);
        EXPECT_NEAR(tan.z, 7.733f, 1e-3);
    }
    Vec3 n, tan;
    float t;
    EXPECT_FALSE(s.GetNearest(n, tan, t, {0.5f, 1, 13.0f})) << "beyond the segment's end";
    EXPECT_EQ(t, kMissing);
}

TEST(QuadraticBSpline3, NearestFailsOnSinglePointSegment) {
    QuadraticBSpline3 s({2, 2, 2}, {2, 2, 2}, {2, 2, 2}, 3);
    Vec3 n, tan;
    float t = 0;
    EXPECT_FALSE(s.GetNearest(n, tan, t, {0, 0, 0}));
    EXPECT_EQ(t, kMissing);
    EXPECT_VEC3_NEAR(n, {2, 2, 2}, 0);
}

TEST(QuadraticBSpline3, NearestOnBentSegmentPicksTheNearerOfTwoMinima) {
    // A sharp parabola z = 4x² (in u: x = u, z = 4u²); from (0, 0, 1) the nearest points
    // lie symmetric at x = ±sqrt(7/32); a nudge to +x makes the +x side win.
    QuadraticBSpline3 s({-1, 0, 8}, {0, 0, -4}, {1, 0, 8}, 0);
    EXPECT_VEC3_NEAR(s.a2(), {0, 0, 12}, kSplineTol);
    EXPECT_VEC3_NEAR(s.a0(), {0, 0, -1}, kSplineTol);
    for (float side : {1.0f, -1.0f}) {
        Vec3 n, tan;
        float t;
        ASSERT_TRUE(s.GetNearest(n, tan, t, {0.01f * side, 0, 0.5f}));
        EXPECT_GT(n.x * side, 0.1f);
        EXPECT_NEAR(t, n.x, 1e-5);
    }
    // Exactly on the axis both are equally near: the larger parameter wins.
    Vec3 n, tan;
    float t;
    ASSERT_TRUE(s.GetNearest(n, tan, t, {0, 0, 0.5f}));
    EXPECT_GT(t, 0);
}

TEST(QuadraticBSpline3, SortDescending) {
    const float perms[][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& p : perms) {
        float a = p[0], b = p[1], c = p[2];
        QuadraticBSpline3::Sort(a, b, c);
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(c, 1);
    }
}

TEST(QuadraticBSpline3, ToStringFormatsEveryCoefficient) {
    QuadraticBSpline3 s({0, 0, 0}, {1, 0, 1}, {2, 0, 3}, 1);
    EXPECT_EQ(s.ToString(),
              "(0.000, 0.000, 0.500)*(t-1.000)^2 + (1.000, 0.000, 1.500)*(t-1.000) + "
              "(1.000, 0.000, 1.125)");
}
