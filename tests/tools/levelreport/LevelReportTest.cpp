#include <gtest/gtest.h>

#include "levelreport/LevelReport.h"

namespace {

using levelreport::LevelReport;
using levelreport::LevelTally;

nlohmann::json Summary(std::vector<double> started, std::vector<double> cleared,
                       std::vector<double> failed) {
    auto list = [](const std::vector<double>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (double t : v) a.push_back({{"index", 0}, {"time", t}});
        return a;
    };
    return {{"levelsStarted", list(started)},
            {"levelsCleared", list(cleared)},
            {"levelsFailed", list(failed)}};
}

TEST(LevelReport, TalliesClearsAttemptsAndTheClearingAttemptsTime) {
    LevelTally t;
    std::string error;
    // Cleared at the second try: the time runs from the last start before the clear.
    ASSERT_TRUE(LevelReport::AddRun(t, Summary({1, 20}, {62}, {15}), &error)) << error;
    // Cut off by the time limit while still playing.
    ASSERT_TRUE(LevelReport::AddRun(t, Summary({1}, {}, {}), &error)) << error;
    EXPECT_EQ(t.runs, 2);
    EXPECT_EQ(t.clears, 1);
    EXPECT_EQ(t.attempts, 3);
    EXPECT_NEAR(t.ClearRate(), 1.0 / 3, 1e-9);
    EXPECT_NEAR(t.MeanSeconds(), 42, 1e-9);
}

TEST(LevelReport, RefusesWhatIsNotASummary) {
    struct Case {
        nlohmann::json summary;
        const char* says;
    };
    nlohmann::json untimed = Summary({1}, {}, {});
    untimed["levelsFailed"] = nlohmann::json::array({{{"index", 0}}});
    const Case cases[] = {
        {nlohmann::json(), "no JSON summary"},
        {nlohmann::json{{"levelsStarted", nlohmann::json::array()}}, "levelsCleared"},
        {untimed, "no time"},
    };
    for (const Case& c : cases) {
        LevelTally t;
        std::string error;
        EXPECT_FALSE(LevelReport::AddRun(t, c.summary, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(t.runs, 0);
    }
}

TEST(LevelReport, TableAndChartShowEveryLevel) {
    LevelTally a{"Level1", 2, 2, 2, 80}, b{"Lev<2>", 2, 0, 5, 0};
    std::string md = LevelReport::Markdown({a, b}, "T");
    EXPECT_NE(md.find("| 1 | Level1 | - | - | - | - | - | - | 2 | 2 | 2 | 100% | 40.0 |"),
              std::string::npos)
        << md;
    EXPECT_NE(md.find("| 2 | Lev&lt;2&gt; | - | - | - | - | - | - | 2 | 0 | 5 | 0% | - |"),
              std::string::npos)
        << md;
    std::string svg = LevelReport::Svg({a, b}, "T");
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // One bar per level, a time point only for the level that was cleared.
    auto count = [&](const std::string& s) {
        int n = 0;
        for (size_t at = svg.find(s); at != std::string::npos; at = svg.find(s, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("class=\"rate\""), 2);
    EXPECT_EQ(count("class=\"time\""), 1);
    EXPECT_EQ(svg.find("Lev<2>"), std::string::npos);
}

}  // namespace

TEST(LevelReport, CountsWhatALevelHolds) {
    auto point = [](double width, bool isEnd) {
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
    EXPECT_DOUBLE_EQ(t.narrowest, 9.5);
    t.gauge = 4;
    std::string md = LevelReport::Markdown({t}, "T");
    EXPECT_NE(md.find("| 4 | 2 | 3 | 1 | 1 | 9.5 |"), std::string::npos) << md;

    LevelTally none;
    EXPECT_FALSE(LevelReport::ReadContent(none, nlohmann::json{{"name", "Empty"}}, &error));
    EXPECT_NE(error.find("road"), std::string::npos);
    EXPECT_FALSE(none.hasContent);
}
