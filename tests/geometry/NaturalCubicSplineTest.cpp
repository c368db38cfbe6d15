#include <gtest/gtest.h>

#include <stdexcept>

#include "geometry/NaturalCubicSpline.h"
#include "geometry/NaturalCubicSpline1.h"

using platform::Vec3;
using namespace vantu;

TEST(NaturalCubicSpline, ThroughThreePoints) {
    NaturalCubicSpline spline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
    ASSERT_EQ(spline.IntervalCount(), 2);
    EXPECT_EQ(spline.BeginTime(), 0);
    EXPECT_EQ(spline.EndTime(), 2);
    EXPECT_EQ(spline.Evaluate(0), Vec3(0, 0, 0));
    EXPECT_EQ(spline.Evaluate(1), Vec3(1, 1, 0));
    Vec3 end = spline.Evaluate(2);
    EXPECT_NEAR(end.x, 2, 1e-6f);
    EXPECT_NEAR(end.y, 0, 1e-6f);
    Vec3 half = spline.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(half.x, 0.5f);
    EXPECT_FLOAT_EQ(half.y, 0.6875f);
    EXPECT_EQ(half.z, 0);
    // Natural ends: second derivative 2 a2 at the start and 6 a3 h + 2 a2 at the end.
    EXPECT_EQ(spline.intervals.front().a2, Vec3(0, 0, 0));
    const auto& last = spline.intervals.back();
    Vec3 endAccel = last.a3 * 6.0f + last.a2 * 2.0f;
    EXPECT_NEAR(endAccel.y, 0, 1e-5f);
    // The slope is continuous at the joint.
    EXPECT_NEAR(spline.intervals[0].EvaluateDerivative(1).y,
                spline.intervals[1].EvaluateDerivative(1).y, 1e-5f);
}

TEST(NaturalCubicSpline, DropsTimesThatDoNotIncrease) {
    std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {5, 5, 5}, {2, 0, 0}};
    std::vector<float> times = {0, 1, 1, 2};
    NaturalCubicSpline spline(points, times);
    EXPECT_EQ(spline.IntervalCount(), 2);
    EXPECT_EQ(spline.intervals[1].t0, 1);
    EXPECT_EQ(spline.intervals[1].t1, 2);
    EXPECT_EQ(points[1], Vec3(1, 0, 0));
    EXPECT_EQ(points[2], Vec3(2, 0, 0));
    EXPECT_EQ(times[2], 2);
    EXPECT_EQ(points[3], Vec3(2, 0, 0)) << "entries after the kept ones stay";
    EXPECT_NEAR(spline.Evaluate(1.5f).x, 1.5f, 1e-6f);
}

TEST(NaturalCubicSpline, UnevenTimesInterpolate) {
    std::vector<float> points = {3, -1, 4, 1, 5};
    std::vector<float> times = {0, 0.5f, 2, 2.25f, 4};
    NaturalCubicSpline1 spline(points, times);
    ASSERT_EQ(spline.IntervalCount(), 4);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(spline.Evaluate(times[i]), points[i], 1e-4f) << i;
    for (size_t i = 1; i + 1 < spline.intervals.size(); ++i) {
        const auto& a = spline.intervals[i - 1];
        const auto& b = spline.intervals[i];
        EXPECT_NEAR(a.EvaluateDerivative(b.t0), b.EvaluateDerivative(b.t0), 1e-3f);
    }
}

TEST(NaturalCubicSpline, FewPointsAndMismatchedTimes) {
    std::vector<float> none, noTimes;
    EXPECT_EQ(NaturalCubicSpline1(none, noTimes).IntervalCount(), 0);
    EXPECT_EQ(NaturalCubicSpline1(none, noTimes).Evaluate(3), 0);

    std::vector<Vec3> one = {{1, 2, 3}};
    std::vector<float> oneTime = {7};
    NaturalCubicSpline single(one, oneTime);
    ASSERT_EQ(single.IntervalCount(), 1);
    EXPECT_EQ(single.intervals[0].t0, 0);
    EXPECT_EQ(single.intervals[0].t1, 0);
    EXPECT_EQ(single.Evaluate(4), Vec3(1, 2, 3));

    std::vector<Vec3> two = {{0, 0, 0}, {2, 0, 0}};
    NaturalCubicSpline line(two);
    EXPECT_EQ(line.Evaluate(0.5f), Vec3(1, 0, 0));

    std::vector<float> p = {1, 2}, t = {0};
    EXPECT_THROW({ NaturalCubicSpline1 bad(p, t); }, std::invalid_argument);
}
