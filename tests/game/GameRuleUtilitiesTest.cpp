/*
 * Pins the conversions between ball numbers, their power-of-two ranks and the short texts shown
 * for them. Most tests walk a table of inputs and expected results and print the failing input.
 * The tables concentrate on the edges: zero and negative input, the step where a suffix appears,
 * and the limit of a 32-bit int.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "game/GameRuleUtilities.h"

using tumblix::GameRuleUtilities;

namespace {

// Ranks below 1 count as 1, and up to 13 the text is 2^n. From 14 on, the number cycles through 16
// to 8192 every ten ranks while the letters advance: for 21, (21 - 14) % 10 = 7 gives 2^(4 + 7) =
// 2048 and (21 - 14) / 10 = 0 gives A.
TEST(GameRuleUtilitiesTest, LogNumberToStringTable) {
    struct Case {
        int n;
        const char* text;
    };
    const Case cases[] = {{-1, "2"},      {0, "2"},        {1, "2"},      {2, "4"},
                          {3, "8"},       {4, "16"},       {11, "2048"},  {13, "8192"},
                          {14, "16A"},    {21, "2048A"},   {23, "8192A"}, {24, "16B"},
                          {33, "8192B"},  {263, "8192Y"},  {264, "16Z"},  {273, "8192Z"},
                          {274, "16AA"},  {284, "16AB"},   {534, "16BA"}, {7033, "8192ZZ"},
                          {7034, "16[A"}, {7293, "8192[Z"}};
    for (const Case& c : cases) EXPECT_EQ(GameRuleUtilities::LogNumberToString(c.n), c.text) << c.n;
}

TEST(GameRuleUtilitiesTest, FarRanksStayValidUtf8) {
    // The first rank character runs on in character order (U+0820 here), encoded as UTF-8.
    EXPECT_EQ(GameRuleUtilities::LogNumberToString(2147483647), "128\xE0\xA0\xA0L");
    // A place that lands on a surrogate code unit cannot be encoded: it shows U+FFFD.
    EXPECT_EQ(GameRuleUtilities::LogNumberToString(14360334),
              "16\xEF\xBF\xBD"
              "A");
}

// Rounds down to a power of two, so 1000 shows 512. Above 8192 a suffix replaces factors of 1024:
// 12345 rounds down to 8192 and shows 8K, while exactly 8192 stays plain.
TEST(GameRuleUtilitiesTest, NumberToStringTable) {
    struct Case {
        long long number;
        const char* text;
    };
    const Case cases[] = {{0, "0"},
                          {-5, "0"},
                          {1000, "512"},
                          {1024, "1024"},
                          {8192, "8192"},
                          {12345, "8K"},
                          {16384, "16K"},
                          {32768, "32K"},
                          {1048576, "1024K"},
                          {16777216, "16M"},
                          {2147483648LL, "2048M"},
                          {1LL << 40, "1024B"},
                          {1LL << 62, "4096P"}};
    for (const Case& c : cases)
        EXPECT_EQ(GameRuleUtilities::NumberToString(c.number), c.text) << c.number;
}

TEST(GameRuleUtilitiesTest, StringToNumberTable) {
    struct Case {
        const char* text;
        long long number;
    };
    // Plain integers pass through unrounded; with a suffix the product is rounded up to a power of
    // two, and an unknown letter multiplies by 1. 3000M is 3145728000, past the int range, and
    // gives 0; 2000M is 2097152000, which fits and rounds up to 2^31.
    const Case cases[] = {
        {"2048", 2048},     {"12", 12}, {"-12", -12}, {"3K", 4096}, {"1M", 1048576},
        {"1B", 1073741824}, {"5X", 8},  {"-3K", 0},   {"3000M", 0}, {"2000M", 2147483648LL}};
    for (const Case& c : cases)
        EXPECT_EQ(GameRuleUtilities::StringToNumber(c.text), c.number) << c.text;
}

TEST(GameRuleUtilitiesTest, StringToNumberRejectsTextThatDoesNotParse) {
    for (const char* bad : {"", "K", "abc", "1.5", "1x2", "99999999999"})
        EXPECT_ANY_THROW(GameRuleUtilities::StringToNumber(bad)) << bad;
    EXPECT_THROW(GameRuleUtilities::StringToNumber("2147483648"), std::out_of_range);
}

// Despite its name it rounds up, never down: 4097 gives 8192. The result needs 64 bits because
// inputs above 2^30 round to 2^31.
TEST(GameRuleUtilitiesTest, ToNearestTable) {
    struct Case {
        int x;
        long long result;
    };
    const Case cases[] = {{-7, 0},
                          {0, 0},
                          {1, 1},
                          {2, 2},
                          {3, 4},
                          {3000, 4096},
                          {4096, 4096},
                          {4097, 8192},
                          {1 << 30, 1 << 30},
                          {(1 << 30) + 1, 2147483648LL},
                          {2147483647, 2147483648LL}};
    for (const Case& c : cases) EXPECT_EQ(GameRuleUtilities::ToNearest(c.x), c.result) << c.x;
}

}  // namespace
