// The endless mode with the autoplayer: most seeds get through at least 30 road pieces, so
// its walls, pole pieces and number shifts stay passable for a player who plays well.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "support/GameRun.h"

namespace {

// The log of an endless run of the autoplayer; empty when the game did not run.
std::string EndlessLog(int seed, const std::string& limit) {
    const testsupport::GameRun run = testsupport::RunGame(
        TUMBLIX_BIN, "--headless --autoplay --endless " + limit + " --seed " + std::to_string(seed), true);
    return run.ok() ? run.output : std::string();
}

// Pieces the first endless run of a seed got through; -1 when the game did not run.
// A run still going at the time limit counts as the pieces it needs.
int PiecesOfFirstRun(int seed, int enough) {
    const std::string log = EndlessLog(seed, "--levels 1 --seconds 150");
    if (log.empty()) return -1;
    std::smatch m;
    if (std::regex_search(log, m, std::regex("endless run ended after (\\d+) pieces")))
        return std::stoi(m[1].str());
    return log.find("LevelStartInfinity") != std::string::npos ? enough : -1;
}

TEST(Endless, AutoplayerSurvivesThirtyPiecesInMostSeeds) {
    constexpr int kPieces = 30;
    int survived = 0;
    std::string figures;
    for (int seed = 1; seed <= 10; ++seed) {
        int pieces = PiecesOfFirstRun(seed, kPieces);
        ASSERT_GE(pieces, 0) << "seed " << seed << ": the endless game did not run";
        figures += " " + std::to_string(seed) + ":" + std::to_string(pieces);
        if (pieces >= kPieces) ++survived;
    }
    EXPECT_GE(survived, 7) << "pieces per seed:" << figures;
    std::printf("endless pieces per seed:%s\n", figures.c_str());
}

// The smallest ball dies on a trap: a run that starts with one in its lane must not end
// seconds in (seeds 1 and 8 ended 2 s into the run after their second interstitial).
TEST(Endless, NoRunEndsOnATrapInItsFirstSeconds) {
    for (int seed : {1, 8}) {
        const std::string log = EndlessLog(seed, "--seconds 160");
        ASSERT_FALSE(log.empty()) << "seed " << seed << ": the endless game did not run";
        const std::regex end("LevelEndInfinity .* levelTime=(\\d+)");
        int runs = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), end); it != std::sregex_iterator();
             ++it, ++runs)
            EXPECT_GT(std::stoi((*it)[1].str()), 5000) << "seed " << seed << ", run " << runs + 1;
        EXPECT_GE(runs, 2) << "seed " << seed;
    }
}

// A person-like player (skill 0.6): most first runs last a minute, and every run ends on a
// wall, trap or gap that was in view for at least half a second before.
TEST(Endless, RunsOfAPersonLastAMinuteAndEndOnSomethingInView) {
    int longFirstRuns = 0, deaths = 0;
    std::string figures;
    for (int seed = 1; seed <= 6; ++seed) {
        const testsupport::GameRun run = testsupport::RunGame(
            TUMBLIX_BIN, "--headless --autoplay --skill 0.6 --endless --seconds 200 --seed " +
                             std::to_string(seed));
        ASSERT_TRUE(run.ok()) << "seed " << seed;
        const auto summary = nlohmann::json::parse(run.output, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << "seed " << seed;
        // A first run still going at the time limit is a long one.
        if (!summary.contains("endlessDeaths")) {
            ++longFirstRuns;
            continue;
        }
        const auto& ends = summary["endlessDeaths"];
        for (const auto& d : ends) {
            ++deaths;
            EXPECT_FALSE(d["cause"].get<std::string>().empty()) << "seed " << seed << ": " << d;
            EXPECT_GE(d["seenSeconds"].get<float>(), 0.5f) << "seed " << seed << ": " << d;
        }
        const float first = ends[0]["runSeconds"].get<float>();
        figures += " " + std::to_string(seed) + ":" + std::to_string(static_cast<int>(first)) + "s";
        if (first >= 60) ++longFirstRuns;
    }
    EXPECT_GE(longFirstRuns, 4) << "first runs:" << figures;
    EXPECT_GE(deaths, 6);
    std::printf("endless first runs at skill 0.6:%s\n", figures.c_str());
}

}  // namespace
