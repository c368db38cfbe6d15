// The difficulty curve of the default table, measured as the level report does: each level
// alone from the progress a player has there (--start-level), with the player model at
// skill 0.6 and six fixed seeds. The report (tools/levelreport) uses more seeds; these
// few keep the suite quick, so the curve is judged by blocks of five levels: that still
// catches a curve that went flat, steep or upside down.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/GameRun.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLevels = 30;
constexpr int kSeeds = 6;

nlohmann::json Play(int level, int seed, const std::string& how = "--autoplay --skill 0.6 --levels 1 --seconds 300") {
    const testsupport::GameRun run =
        testsupport::RunGame(TUMBLIX_BIN, "--headless " + how + " --start-level " + std::to_string(level) +
                                              " --seed " + std::to_string(seed));
    return nlohmann::json::parse(run.output, nullptr, false);
}

// Cleared at the first attempt: a clear with no failure or retry before it.
bool FirstTry(const nlohmann::json& s) {
    if (!s.is_object() || !s.contains("levelsCleared") || s["levelsCleared"].empty()) return false;
    return s.value("levelsFailed", nlohmann::json::array()).empty() &&
           s.value("levelsRetried", nlohmann::json::array()).empty();
}

struct Curve {
    std::vector<nlohmann::json> runs[kLevels];
    double Rate(int level) const {  // 1-based
        int n = 0;
        for (const auto& s : runs[level - 1]) n += FirstTry(s);
        return 100.0 * n / kSeeds;
    }
    double Mean(int from, int to) const {
        double sum = 0;
        for (int l = from; l <= to; ++l) sum += Rate(l);
        return sum / (to - from + 1);
    }
};

const Curve& Measured() {
    static Curve curve;
    static bool done = false;
    if (done) return curve;
    done = true;
    std::mutex lock;
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int j; (j = next++) < kLevels * kSeeds;) {
            nlohmann::json s = Play(j / kSeeds + 1, j % kSeeds + 1);
            std::lock_guard<std::mutex> hold(lock);
            curve.runs[j / kSeeds].push_back(s);
        }
    };
    // Two at a time: CI machines may have no more cores.
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    std::string figures;
    for (int l = 1; l <= kLevels; ++l) figures += " " + std::to_string(static_cast<int>(curve.Rate(l)));
    std::printf("first-attempt clear rate at skill 0.6, levels 1-30:%s\n", figures.c_str());
    return curve;
}

TEST(LevelsCurve, ASkilledPlayerClearsTheFirstLevelsAndMeetsAGentleRise) {
    const Curve& c = Measured();
    for (int l = 1; l <= kLevels; ++l)
        for (const auto& s : c.runs[l - 1]) ASSERT_TRUE(s.is_object()) << "level " << l << " did not run";
    for (int l = 1; l <= 3; ++l) EXPECT_GE(c.Rate(l), 90) << "level " << l;
    // Blocks of five: each is at most a little easier than the one before, and the last
    // one clears some runs at once but not most.
    for (int b = 1; b < 6; ++b)
        EXPECT_LE(c.Mean(5 * b + 1, 5 * b + 5), c.Mean(5 * b - 4, 5 * b) + 25) << "block " << b + 1;
    EXPECT_LT(c.Mean(26, 30), c.Mean(1, 5) - 20);
    EXPECT_GE(c.Mean(26, 30), 30);
    EXPECT_LE(c.Mean(26, 30), 80);
}

int WallLog(const nlohmann::json& wall) {
    const nlohmann::json* o = &wall;
    for (const char* key : {"overrides", "", "components", "RoadPartNumberWall", "_logNumber"}) {
        if (!o->is_object() || !o->contains(key)) return 0;
        o = &(*o)[key];
    }
    return o->is_number_integer() ? o->get<int>() : 0;
}

TEST(LevelsCurve, FromLevelFourAWallAsksForMergesWithTheGaugeAPlayerHasThere) {
    const fs::path assets = TUMBLIX_ASSETS_DIR;
    std::ifstream tableFile(assets / "LevelTables" / "210623.json");
    nlohmann::json table = nlohmann::json::parse(tableFile, nullptr, false);
    ASSERT_TRUE(table.is_object());
    for (int l = 4; l <= kLevels; ++l) {
        // Where the level starts is all that is needed: a moment of it.
        const nlohmann::json s = Play(l, 1, "--seconds 0.5");
        ASSERT_TRUE(s.is_object() && s.contains("start")) << "level " << l;
        const int gauge = s["start"]["gaugeLevel"].get<int>();
        // The ball's start number: the gauge's row + 1, and from row 12 the row itself.
        const int start = gauge <= 0 ? 1 : gauge >= 12 ? gauge : gauge + 1;
        std::ifstream prefabFile(assets / "Prefabs" / "Levels" /
                                 (table["levels"][static_cast<size_t>(l - 1)].get<std::string>() + ".json"));
        nlohmann::json prefab = nlohmann::json::parse(prefabFile, nullptr, false);
        int hardest = 0;
        for (const auto& g : prefab["children"])
            if (g.value("name", "") == "Walls")
                for (const auto& w : g["children"]) hardest = std::max(hardest, WallLog(w));
        EXPECT_GT(hardest, start) << "level " << l << " with gauge " << gauge
                                  << ": no wall needs a merge";
    }
}

}  // namespace
