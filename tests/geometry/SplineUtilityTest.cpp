/*
 * Checks the cubic, quadratic and linear spline pieces on their own, then SplineUtility's work on
 * lists of them: evaluation at one time, sampling at a fixed step, error against given points, and
 * the logged dump. Expected numbers are written out by hand so that the local time each piece uses
 * can be read from them. Each test builds its own pieces and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "geometry/CubicSplineInterval.h"
#include "geometry/LinearSplineInterval.h"
#include "geometry/QuadSplineInterval.h"
#include "geometry/SplineUtility.h"
#include "support/LogCapture.h"

using platform::Vec3;
using namespace vantu;

TEST(SplineIntervals, ValuesDerivativesAndTexts) {
    // Four coefficients, highest power first, then the start and end time. The polynomial runs on
    // the time since the start: at 3 that is 3 - 1 = 2, giving 8 + 8 + 6 + 4 = 26. 3 lies past the
    // end and is not clamped.
    CubicSplineInterval1d cubic(1, 2, 3, 4, 1, 2);
    EXPECT_FLOAT_EQ(cubic.Evaluate(3), 8 + 8 + 6 + 4);
    EXPECT_FLOAT_EQ(cubic.EvaluateDerivative(3), 12 + 8 + 3);
    EXPECT_EQ(cubic.ToString(), "1.0-2.0 1.000t^3 + 2.000t^2 + 3.000t + 4.000");

    // The last argument is the centre that time is measured from, here 1 and not the start 0: at 3
    // the local time is 2, so 2 * 4 - 2 + 5 = 11. The text shows the range but not the centre.
    QuadSplineInterval1d quad(2, -1, 5, 0, 4, 1);
    EXPECT_FLOAT_EQ(quad.Evaluate(3), 5 + 2 * (2 * 2 - 1));
    EXPECT_FLOAT_EQ(quad.EvaluateDerivative(3), -1 + 8);
    EXPECT_EQ(quad.ToString(), "0.0-4.0 2.000t^2 + -1.000t + 5.000");

    LinearSplineInterval3d line(Vec3{1, 0, 0}, Vec3{0, 2, 0}, 1, 3);
    EXPECT_EQ(line.Evaluate(2), Vec3(1, 2, 0));
    EXPECT_EQ(line.EvaluateDerivative(7), Vec3(1, 0, 0));
    EXPECT_EQ(line.ToString(), "1.0-3.0 (1.000, 0.000, 0.000)t + (0.000, 2.000, 0.000)");

    // The one-point forms are constants at that time.
    QuadSplineInterval3d point(Vec3{1, 2, 3}, 5.0f);
    EXPECT_EQ(point.Evaluate(9), Vec3(1, 2, 3));
    EXPECT_EQ(point.tCenter, 5);
    EXPECT_EQ(point.t1, 5);
}

TEST(SplineUtility, EvaluateOutsideAndInside) {
    // y = t on [1, 2], y = 2 + 2 (t - 2) on [2, 3]
    std::vector<LinearSplineInterval1d> pieces = {{1, 1, 1, 2}, {2, 2, 2, 3}};
    struct Case {
        // Past the last piece the value stays at its end: 10 is taken as 3, so 2 * (3 - 2) + 2 =
        // 4. At the joint 2 both pieces give 2.
        float t, value;
    } cases[] = {{0.5f, 0}, {1, 1}, {1.5f, 1.5f}, {2, 2}, {2.5f, 3}, {3, 4}, {10, 4}};
    // Before the first piece the first piece is taken at t = 0: 1 * (0 - 1) + 1 = 0.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SplineUtility::Evaluate(pieces, c.t), c.value) << c.t;
    EXPECT_EQ(SplineUtility::Evaluate(std::vector<LinearSplineInterval1d>{}, 1.0f), 0.0f);
}

TEST(SplineUtility, SamplingSteps) {
    std::vector<LinearSplineInterval1d> pieces = {{1, 0, 0, 1}, {1, 1, 1, 2}};
    // The old 42 must be gone afterwards, since sampling replaces the contents of the vector.
    std::vector<float> out = {42};
    SplineUtility::Evaluate(pieces, out, 0.5f);
    EXPECT_EQ(out, (std::vector<float>{0, 0.5f, 1, 1.5f, 2}));
    SplineUtility::Evaluate(pieces, out, 0.3f);
    EXPECT_EQ(out.size(), 7u);  // 0 .. 1.8
    for (float step : {0.0f, -1.0f}) {
        try {
            SplineUtility::Evaluate(pieces, out, step);
            ADD_FAILURE() << "no error for step " << step;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "stepT must > 0.");
        }
    }
    SplineUtility::Evaluate(std::vector<LinearSplineInterval1d>{}, out, 1.0f);
    EXPECT_TRUE(out.empty());
}

TEST(SplineUtility, MaxErrorAndDump) {
    LinearSplineInterval1d line(1, 0, 0, 4);
    std::vector<float> points = {0, 1.5f, 2, 2, 4};
    // Points are compared with the line at their index: the errors are 0, 0.5, 0, 1, 0, so the
    // largest is 1 at index 3.
    EXPECT_FLOAT_EQ(SplineUtility::EvaluateMaxError(line, points, 0, 4), 1.0f);
    EXPECT_FLOAT_EQ(SplineUtility::EvaluateMaxError(line, points, 0, 2), 0.5f);
    // Index 1 is off by 0.5, yet the result is 0: the first index of the range is not counted.
    EXPECT_EQ(SplineUtility::EvaluateMaxError(line, points, 1, 2), 0.0f);

    testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
    SplineUtility::Dump(std::vector<LinearSplineInterval1d>{{1, 0, 0, 1}, {2, 1, 1, 2}});
    // All pieces go out as one message, joined by line breaks, not one message per piece.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].message, "0\t 0.0-1.0 1.000t + 0.000\n1\t 1.0-2.0 2.000t + 1.000");
}
