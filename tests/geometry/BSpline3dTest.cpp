/*
 * Checks the knot-based splines BSpline1d and BSpline3d from construction to evaluation. The
 * constructor takes points, one time per point, an order and a loop flag, and from these derives
 * the padded points and the knots that the tests read directly. Evaluation weights the padded
 * points by their basis values, so layout errors would also show up in the curve tests. Sampling,
 * rejected input and the text dump are covered last.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "geometry/BSpline1d.h"
#include "geometry/BSpline3d.h"
#include "support/LogCapture.h"

using platform::Vec3;
using namespace vantu;

// A single point cannot carry the requested order 3, so the order drops to 0. Its time 2 is
// doubled into two knots, and a time outside them still gives the point.
TEST(BSpline, OnePointIsDegreeZero) {
    BSpline1d spline({4.5f}, {2}, 3, false);
    EXPECT_EQ(spline.order, 0);
    EXPECT_EQ(spline.points.size(), 1u);
    EXPECT_EQ(spline.knots, (std::vector<float>{2, 2}));
    EXPECT_EQ(spline.Evaluate(spline.BeginTime()), 4.5f);
    EXPECT_EQ(spline.Evaluate(-10), 4.5f);
}

TEST(BSpline, KnotsAndPaddingLayout) {
    struct Case {
        int order;
        std::vector<float> knots;
    } cases[] = {
        {1, {0, 0, 1, 3, 4, 4}},
        {2, {0, 0, 0, 0.5f, 2, 3.5f, 4, 4, 4}},
        {3, {0, 0, 0, 0, 0, 1, 3, 4, 4, 4, 4, 4}},
    };
    const std::vector<float> p = {10, 20, 30, 40};
    const std::vector<float> times = {0, 1, 3, 4};
    for (const Case& c : cases) {
        BSpline1d open(p, times, c.order, false);
        EXPECT_EQ(open.knots, c.knots) << c.order;
        // Each end gains order - 1 copies of its point. Order 3 gives 4 + 2 * 2 = 8 points and 8 +
        // 3 + 1 = 12 knots.
        const int pad = c.order - 1;
        ASSERT_EQ(open.points.size(), p.size() + 2 * pad);
        for (int i = 0; i < pad; ++i) {
            EXPECT_EQ(open.points[i], 10);
            EXPECT_EQ(open.points[pad + 4 + i], 40);
        }
        EXPECT_EQ(open.IntervalCount(), static_cast<int>(c.knots.size()));
    }
    BSpline1d loop(p, times, 3, true);
    EXPECT_EQ(loop.points, (std::vector<float>{20, 30, 10, 20, 30, 40, 10, 20}));
}

TEST(BSpline, ValuesOfKnownCurves) {
    // Degree 1 joins the points with straight lines at their times.
    BSpline3d linear({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}}, {0, 1, 3}, 1, false);
    EXPECT_EQ(linear.Evaluate(0), Vec3(0, 0, 0));
    EXPECT_EQ(linear.Evaluate(0.5f), Vec3(1, 0, 0));
    // Two linear pieces meet at t = 1; if both accepted the knot, the point would count twice and
    // give (4, 0, 0).
    EXPECT_EQ(linear.Evaluate(1), Vec3(2, 0, 0)) << "an inner knot counts once";
    EXPECT_EQ(linear.Evaluate(2), Vec3(2, 2, 0));
    EXPECT_EQ(linear.Evaluate(9), Vec3(2, 4, 0));

    // Clamped ends and a partition of unity for higher degrees.
    const std::vector<float> p = {1, 5, -2, 7, 3};
    const std::vector<float> times = {0, 1, 2, 3, 4};
    for (int order : {2, 3}) {
        BSpline1d spline(p, times, order, false);
        EXPECT_NEAR(spline.Evaluate(0), 1, 1e-5f) << order;
        EXPECT_NEAR(spline.Evaluate(4), 3, 1e-5f) << order;
        std::vector<float> ts = {0, 1, 2, 3, 4};  // the knots themselves too
        for (float t = 0.05f; t < 4; t += 0.3f) ts.push_back(t);
        for (float t : ts) {
            float sum = 0;
            // Runs over the padded points, not just the five in p, because the padding carries
            // weight near the ends.
            for (int j = 0; j < static_cast<int>(spline.points.size()); ++j)
                sum += spline.CalcBasis(j, t);
            EXPECT_NEAR(sum, 1, 1e-5f) << order << " t=" << t;
        }
    }
}

TEST(BSpline, SamplingAndErrors) {
    BSpline1d spline({0, 2, 4}, {0, 1, 2}, 1, false);
    std::vector<float> out = {99};
    spline.Evaluate(out, 0.5f);
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 3, 4}));
    // The step does not divide the range 0 to 2, so the last gap is shorter: 1.6 to 2.
    spline.Evaluate(out, 0.8f);
    EXPECT_EQ(out.size(), 4u);  // 0, 0.8, 1.6, then the end
    EXPECT_EQ(out.back(), 4);
    try {
        spline.Evaluate(out, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "stepT must > 0.");
    }
    EXPECT_THROW({ BSpline1d bad({1, 2}, {0}, 1, false); }, std::invalid_argument);
    EXPECT_THROW({ BSpline1d bad({1, 2}, {0, 1}, -1, false); }, std::invalid_argument);

    BSpline3d empty({}, {}, 2, false);
    EXPECT_EQ(empty.BeginTime(), 0);
    EXPECT_EQ(empty.EndTime(), 0);
    EXPECT_EQ(empty.Evaluate(1), Vec3(0, 0, 0));

    // An order above the point count on a loop wraps instead of reading outside.
    BSpline3d wide({{0, 0, 0}, {1, 0, 0}}, {0, 1}, 4, true);
    // Two points plus order - 1 = 3 padding points on each side.
    EXPECT_EQ(wide.points.size(), 8u);
    EXPECT_TRUE(platform::IsFinite(wide.Evaluate(0.5f)));
}

TEST(BSpline, DumpText) {
    testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
    BSpline3d({{1, 2, 3}, {4, 5, 6}}, {0, 1}, 1, false).Dump();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message,
              "Points:\n\t0 (1.00, 2.00, 3.00)\n\t1 (4.00, 5.00, 6.00)\n"
              "Knots:\n0 0\n1 0\n2 1\n3 1");
}
