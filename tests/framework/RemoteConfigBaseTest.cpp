/*
 * Checks how option texts become ints, floats and bools, with the arguments being the text, then
 * the lower and upper limits for numbers, then the default. Numbers out of range are clamped,
 * while unreadable text gives the default.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/RemoteConfigBase.h"

using vantu::RemoteConfigBase;

TEST(RemoteConfigBaseTest, IntOptions) {
    struct Case {
        const char* option;
        int expected;
    };
    // "250" is clamped to 100, but "2147483648" doesn't fit an int and gives the default 22.
    // "-2147483648" just fits, so it is clamped to 0.
    const Case cases[] = {
        {"30", 30},  {"-5", 0},          {"250", 100},  {" 12 ", 12}, {"+7", 7},
        {"abc", 22}, {"", 22},           {"12abc", 22}, {"1.5", 22},  {"2147483648", 22},
        {"-", 22},   {"-2147483648", 0}, {"0x10", 22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteConfigBase::GetIntFromOption(c.option, 0, 100, 22), c.expected) << c.option;
}

TEST(RemoteConfigBaseTest, FloatOptions) {
    const float max = std::numeric_limits<float>::max();
    struct Case {
        const char* option;
        float expected;
    };
    // "1e39" exceeds a float and is clamped to max, yet a literal "inf" gives the default.
    const Case cases[] = {
        {"1.6", 1.6f}, {"-3", 0.0f},  {"1e39", max}, {"2e-3", 0.002f},
        {".5", 0.5f},  {"abc", 6.0f}, {"", 6.0f},    {"nan", 6.0f},
        {"inf", 6.0f}, {"1,5", 6.0f}, {"1e", 6.0f},  {"1e-999", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RemoteConfigBase::GetFloatFromOption(c.option, 0.0f, max, 6.0f), c.expected)
            << c.option;
}

TEST(RemoteConfigBaseTest, BoolOptionsAreCaseSensitive) {
    EXPECT_TRUE(RemoteConfigBase::GetBoolFromOption("on", false));
    EXPECT_FALSE(RemoteConfigBase::GetBoolFromOption("off", true));
    EXPECT_FALSE(RemoteConfigBase::GetBoolFromOption("ON", false));
    EXPECT_TRUE(RemoteConfigBase::GetBoolFromOption("Off", true));
    EXPECT_TRUE(RemoteConfigBase::GetBoolFromOption("", true));
}
