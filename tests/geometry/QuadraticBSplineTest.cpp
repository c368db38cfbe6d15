#include <gtest/gtest.h>

#include "geometry/QuadraticBSpline.h"

using vantu::QuadraticBSpline;

TEST(QuadraticBSpline, EvaluatesEndsMiddleAndFormats) {
    QuadraticBSpline s(10, 13, 20, 2);
    EXPECT_FLOAT_EQ(s.Evaluate(1.5f), 11.5f);
    EXPECT_FLOAT_EQ(s.Evaluate(2.5f), 16.5f);
    EXPECT_FLOAT_EQ(s.Evaluate(2.0f), (10 + 6 * 13 + 20) / 8.0f);
    EXPECT_EQ(s.ToString(), "2.000*(t-2.000)^2 + 5.000*(t-2.000) + 13.500");
    // Constant control values give a constant width across the whole interval.
    QuadraticBSpline flat(13, 13, 13, 0);
    for (float t : {-0.5f, 0.0f, 0.25f, 0.5f}) EXPECT_EQ(flat.Evaluate(t), 13);
}
