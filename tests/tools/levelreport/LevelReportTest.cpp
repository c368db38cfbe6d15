/*
 * Checks the path from play summaries to a printed report. AddRun adds one run at a time to a
 * skill's tally, and Markdown and Svg render lists of level tallies that hold such skill rows.
 * ReadContent fills the other half of a level tally, the counts of what stands on its road, from
 * the level's JSON. Inputs are built in memory by small helpers, so the tests need no files.
 */
#include <gtest/gtest.h>

#include "levelreport/LevelReport.h"

namespace {

using levelreport::LevelReport;
using levelreport::LevelTally;
using levelreport::SkillTally;

// Every event gets level index 4, the level the tally test asks about. The retried list may be
// left out by the caller, but its key is still written, with an empty array.
nlohmann::json Summary(std::vector<double> started, std::vector<double> cleared,
                       std::vector<double> failed, std::vector<double> retried = {}) {
    auto list = [](const std::vector<double>& v) {
        // Starting from an explicit array makes an empty list come out as [] and not as null.
        nlohmann::json a = nlohmann::json::array();
        for (double t : v) a.push_back({{"index", 4}, {"time", t}});
        return a;
    };
    return {{"levelsStarted", list(started)},
            {"levelsCleared", list(cleared)},
            {"levelsFailed", list(failed)},
            {"levelsRetried", list(retried)}};
}

// The attempt that clears is timed from the latest start, failure or retry before it. With
// failures at 15 and 30 and a retry at 50, a clear at 90 took 90 - 50 = 40 s.
TEST(LevelReport, TalliesFirstAttemptsClearsWithinThreeAndTheClearingAttemptsTime) {
    struct Case {
        nlohmann::json summary;
        int first, within3, clears;
        double seconds;
    };
    nlohmann::json otherLevel = Summary({1}, {30}, {});
    // Had the failure at 10 counted for level 4, the clear would be a second try lasting 20 s; it
    // must stay a first try of 30 - 1 = 29 s.
    otherLevel["levelsFailed"] = nlohmann::json::array({{{"index", 3}, {"time", 10}}});
    const Case cases[] = {
        {Summary({1}, {41}, {}), 1, 1, 1, 40},
        // Cleared at the second try: the time runs from the failure before the clear.
        {Summary({1}, {62}, {15}), 0, 1, 1, 47},
        // A retry is an attempt too; the fourth attempt is not within three.
        {Summary({1}, {90}, {15, 30}, {50}), 0, 0, 1, 40},
        // Cut off by the time limit while still playing.
        {Summary({1}, {}, {}), 0, 0, 0, 0},
        // Another level's failure is not this one's.
        {otherLevel, 1, 1, 1, 29},
    };
    for (const Case& c : cases) {
        // A fresh tally for each case keeps the expected counts independent of the cases before
        // it.
        SkillTally t;
        std::string error;
        ASSERT_TRUE(LevelReport::AddRun(t, c.summary, 4, &error)) << error;
        EXPECT_EQ(t.runs, 1) << c.summary.dump();
        EXPECT_EQ(t.firstClears, c.first) << c.summary.dump();
        EXPECT_EQ(t.withinThree, c.within3) << c.summary.dump();
        EXPECT_EQ(t.clears, c.clears) << c.summary.dump();
        // A run without a clear has no time to average, and the mean must then be 0, not the
        // result of a division by zero.
        EXPECT_NEAR(t.MeanSeconds(), c.seconds, 1e-9) << c.summary.dump();
    }
}

TEST(LevelReport, RefusesWhatIsNotASummary) {
    struct Case {
        nlohmann::json summary;
        const char* says;
    };
    // Complete apart from one failure entry that lacks its time. That entry has index 0, the level
    // asked for below.
    nlohmann::json untimed = Summary({1}, {}, {});
    untimed["levelsFailed"] = nlohmann::json::array({{{"index", 0}}});
    const Case cases[] = {
        {nlohmann::json(), "no JSON summary"},
        {nlohmann::json{{"levelsStarted", nlohmann::json::array()}}, "levelsCleared"},
        {untimed, "no time"},
    };
    for (const Case& c : cases) {
        SkillTally t;
        std::string error;
        EXPECT_FALSE(LevelReport::AddRun(t, c.summary, 0, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // A refused summary must not count as a run, or it would lower the clear rates.
        EXPECT_EQ(t.runs, 0);
    }
}

TEST(LevelReport, TableAndChartShowEverySkillOfEveryLevel) {
    // A skill row holds skill, runs, first-try clears, clears, clears within three tries and total
    // seconds. The first row gives 2 / 4 = 50%, 3 / 4 = 75% and 160 / 4 = 40.0 s.
    LevelTally a{"Level1", {{0.3, 4, 2, 4, 3, 160}, {1.0, 4, 4, 4, 4, 120}}},
        b{"Lev<2>", {{0.3, 4, 0, 0, 0, 0}, {1.0, 4, 1, 2, 2, 90}}};
    std::string md = LevelReport::Markdown({a, b}, "T");
    EXPECT_NE(md.find("Skill 0.3: first try | ≤ 3 tries | time (s) | Skill 1.0: first try"),
              std::string::npos)
        << md;
    // The six dashes stand for the content columns, since ReadContent was not called for these
    // tallies.
    EXPECT_NE(md.find("| 1 | Level1 | - | - | - | - | - | - | 50% | 75% | 40.0 | 100% | 100% | 30.0 |"),
              std::string::npos)
        << md;
    // With no clears at skill 0.3 the time is a dash, while the rates are still 0%.
    EXPECT_NE(md.find("| 2 | Lev&lt;2&gt; | - | - | - | - | - | - | 0% | 0% | - | 25% | 50% | 45.0 |"),
              std::string::npos)
        << md;
    std::string svg = LevelReport::Svg({a, b}, "T");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    auto count = [&](const std::string& s) {
        int n = 0;
        for (size_t at = svg.find(s); at != std::string::npos; at = svg.find(s, at + 1)) ++n;
        return n;
    };
    // A point per level and skill on two curves, and a time bar per level.
    EXPECT_EQ(count("class=\"rate\""), 4);
    EXPECT_EQ(count("<path "), 2);
    EXPECT_EQ(count("class=\"time\""), 2);
    EXPECT_NE(svg.find(">skill 0.3<"), std::string::npos);
    // A raw name would be read as a tag inside the SVG.
    EXPECT_EQ(svg.find("Lev<2>"), std::string::npos);
}

}  // namespace

TEST(LevelReport, CountsWhatALevelHolds) {
    auto point = [](double width, bool isEnd) {
        // The isEnd key is written only when true, so the reader also has to cope with points that
        // lack it.
        nlohmann::json rp = {{"type", "RoadPoint"}, {"width", width}};
        if (isEnd) rp["isEnd"] = true;
        return nlohmann::json{{"name", "P"}, {"components", {rp}}};
    };
    auto group = [](const std::string& name, int n) {
        nlohmann::json kids = nlohmann::json::array();
        for (int i = 0; i < n; ++i) kids.push_back({{"name", name + std::to_string(i)}});
        return nlohmann::json{{"name", name}, {"children", kids}};
    };
    // Two breaks in the road: one is the pole's, the other a gap.
    nlohmann::json points = {{"name", "Points"},
                             {"children",
                              {point(13, false), point(13, true), point(9.5, false),
                               point(11, true), point(13, false)}}};
    // The groups differ in size, so a count taken from the wrong group shows up as a wrong number.
    nlohmann::json level = {{"name", "L"},
                            {"children",
                             {{{"name", "Road"}, {"children", {points}}},
                              group("Walls", 2),
                              group("Traps", 3),
                              group("Poles", 1),
                              group("Balls", 4)}}};
    LevelTally t;
    std::string error;
    ASSERT_TRUE(LevelReport::ReadContent(t, level, &error)) << error;
    EXPECT_EQ(t.walls, 2);
    EXPECT_EQ(t.spikes, 3);
    EXPECT_EQ(t.poles, 1);
    EXPECT_EQ(t.gaps, 1);
    // The smallest of the widths 13, 13, 9.5, 11 and 13.
    EXPECT_DOUBLE_EQ(t.narrowest, 9.5);
    // The gauge is set by hand here and comes first among the content columns, ahead of walls and
    // spikes.
    t.gauge = 4;
    std::string md = LevelReport::Markdown({t}, "T");
    EXPECT_NE(md.find("| 4 | 2 | 3 | 1 | 1 | 9.5 |"), std::string::npos) << md;

    LevelTally none;
    // A level without a road is refused with a message, and its tally stays marked as having no
    // content.
    EXPECT_FALSE(LevelReport::ReadContent(none, nlohmann::json{{"name", "Empty"}}, &error));
    EXPECT_NE(error.find("road"), std::string::npos);
    EXPECT_FALSE(none.hasContent);
}
