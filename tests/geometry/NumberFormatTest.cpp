#include <gtest/gtest.h>

#include <cmath>

#include "geometry/NumberFormat.h"

using vantu::NumberFormat;

TEST(NumberFormat, FixedRoundsTiesAwayFromZero) {
    struct Case {
        float value;
        int digits;
        const char* text;
    } cases[] = {
        {0.125f, 2, "0.13"},
        {-0.125f, 2, "-0.13"},
        {2.5f, 0, "3"},
        {9.5f, 0, "10"},
        {-9.5f, 0, "-10"},
        {0.25f, 1, "0.3"},
        {1.1f, 8, "1.10000002"},
        {0.001953125f, 8, "0.00195313"},
        {0.124f, 2, "0.12"},
        {1, 1, "1.0"},
        {-0.0f, 2, "-0.00"},
        {123.456f, 3, "123.456"},
        {99.95f, 1, "99.9"},
        {NAN, 3, "NaN"},
        {INFINITY, 3, "Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberFormat::Fixed(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(NumberFormat::Fixed(platform::Vec3{1, -2, 0.5f}, 2), "(1.00, -2.00, 0.50)");
}

TEST(NumberFormat, GeneralIsShortestRoundTrip) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {1.1f, "1.1"},
        {100, "100"},
        {-2.25f, "-2.25"},
        {123456, "123456"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {1e15f, "1E+15"},
        {0, "0"},
        {3.4028235e38f, "3.4028235E+38"},
        {16777216, "16777216"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberFormat::General(c.value), c.text) << c.value;
}
