/*
 * Checks that CubicSpline and QuadSpline fit a list of points with pieces whose count depends on
 * the allowed error. Point i belongs to time i, so n points span the times 0 to n - 1. The shared
 * helpers test that the pieces join up and that the curve stays near its points, and both spline
 * types go through them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/CubicSpline.h"
#include "geometry/QuadSpline.h"

using platform::Vec3;
using namespace vantu;

namespace {

std::vector<Vec3> Arc(int count) {
    std::vector<Vec3> points;
    for (int i = 0; i < count; ++i) {
        float a = 0.15f * static_cast<float>(i);
        points.push_back({10 * std::cos(a), 0, 10 * std::sin(a)});
    }
    return points;
}

const std::vector<Vec3> kZigzag = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}};

// Pieces follow each other without gaps from time 0 to the last point.
template <class Spline>
void ExpectContiguous(const Spline& spline, size_t count) {
    // Stops the helper before front() and back() are called on an empty list.
    ASSERT_FALSE(spline.intervals.empty());
    EXPECT_EQ(spline.intervals.front().t0, 0);
    EXPECT_EQ(spline.intervals.back().t1, static_cast<float>(count - 1));
    for (size_t i = 1; i < spline.intervals.size(); ++i)
        EXPECT_EQ(spline.intervals[i].t0, spline.intervals[i - 1].t1);
}

template <class Spline>
void ExpectFollowsPoints(const Spline& spline, const std::vector<Vec3>& points, float maxError) {
    // The extra 1e-4 leaves room for float rounding, which matters when maxError is 0. The second
    // loop uses t1 as an index, so pieces must end at whole times.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_LE(platform::Distance(spline.Evaluate(static_cast<float>(i)), points[i]),
                  maxError + 1e-4f)
            << i;
    // Every piece ends on its last point.
    for (const auto& piece : spline.intervals)
        EXPECT_LT(
            platform::Distance(piece.Evaluate(piece.t1), points[static_cast<size_t>(piece.t1)]),
            1e-4f);
}

}  // namespace

TEST(CubicSpline, ZeroErrorGivesOneStepPieces) {
    CubicSpline spline(kZigzag, 0);
    ASSERT_EQ(spline.IntervalCount(), 4);
    ExpectContiguous(spline, kZigzag.size());
    ExpectFollowsPoints(spline, kZigzag, 0);
    // Tangent at point 1 is (P2 - P0) / 2, at the reflected start P1 - P0.
    EXPECT_EQ(spline.intervals[1].EvaluateDerivative(1), Vec3(1, 0, 0));
    EXPECT_EQ(spline.intervals[0].EvaluateDerivative(0), Vec3(1, 1, 0));
}

TEST(CubicSpline, LooseErrorJoinsPiecesThatStillEndOnPoints) {
    std::vector<Vec3> arc = Arc(30);
    CubicSpline spline(arc, 0.01f);
    // One piece per step would make 29, so fewer shows joining, and more than one shows that the
    // error limit still splits the arc.
    EXPECT_LT(spline.IntervalCount(), 29);
    EXPECT_GT(spline.IntervalCount(), 1);
    ExpectContiguous(spline, arc.size());
    ExpectFollowsPoints(spline, arc, 0.01f);

    std::vector<Vec3> line = {{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}, {4, 8, 0}};
    CubicSpline straight(line, 0.001f);
    ASSERT_EQ(straight.IntervalCount(), 1);
    EXPECT_EQ(straight.Evaluate(4), Vec3(4, 8, 0));
}

TEST(QuadSpline, FitsLikeTheCubic) {
    QuadSpline exact(kZigzag, 0);
    ASSERT_EQ(exact.IntervalCount(), 4);
    ExpectContiguous(exact, kZigzag.size());
    ExpectFollowsPoints(exact, kZigzag, 0);
    // Piece 2 covers the times 2 to 3, and its tCenter lies at the start, not at 2.5.
    EXPECT_EQ(exact.intervals[2].tCenter, 2);

    std::vector<Vec3> arc = Arc(30);
    QuadSpline loose(arc, 0.05f);
    EXPECT_LT(loose.IntervalCount(), 29);
    ExpectContiguous(loose, arc.size());
    ExpectFollowsPoints(loose, arc, 0.05f);
}

TEST(CubicSpline, DegenerateInputs) {
    CubicSpline none({}, 1);
    EXPECT_EQ(none.IntervalCount(), 0);
    // A single point gives one piece of zero length, and a later time such as 5 still returns the
    // point.
    QuadSpline one({{1, 2, 3}}, 1);
    ASSERT_EQ(one.IntervalCount(), 1);
    EXPECT_EQ(one.intervals[0].t1, 0);
    EXPECT_EQ(one.Evaluate(5), Vec3(1, 2, 3));
    // Coincident points stay finite.
    std::vector<Vec3> same(6, Vec3{1, 1, 1});
    CubicSpline cubic(same, 0);
    QuadSpline quad(same, 0);
    // A step of 0.25 is exact in binary, so the loop really reaches t = 5.
    for (float t = 0; t <= 5; t += 0.25f) {
        EXPECT_EQ(cubic.Evaluate(t), Vec3(1, 1, 1));
        EXPECT_EQ(quad.Evaluate(t), Vec3(1, 1, 1));
    }
}
