// The real program, played by the autoplayer at frame times from 10 to 120 frames a second:
// the first level is cleared on the goal stage, never by the catch volume behind it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the headless game; the JSON summary from stdout, the log into `log`.
nlohmann::json HeadlessSummary(const std::string& args, const std::filesystem::path& log) {
    std::string cmd = "'" + std::string(TUMBLIX_BIN) + "' " + args + " 2>'" + log.string() + "'";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    auto brace = out.find('{');
    if (brace == std::string::npos) return {};
    return nlohmann::json::parse(out.substr(brace), nullptr, false);
}

// Where level 1 puts its goal stage, from the shipped level.
bool GoalOfLevel1(float& z) {
    const char* assets = std::getenv("TUMBLIX_ASSETS");
    if (!assets || !*assets) assets = TUMBLIX_SOURCE_ASSETS;
    auto level = nlohmann::json::parse(
        ReadAll(std::filesystem::path(assets) / "Prefabs" / "Levels" / "Level1.json"), nullptr,
        false);
    if (!level.is_object()) return false;
    for (const auto& c : level.value("children", nlohmann::json::array()))
        if (c.value("name", "") == "Goal") {
            z = c["transform"]["position"][2];
            return true;
        }
    return false;
}

TEST(GoalFrameRate, AutoplayClearsLevelOneOnTheStageAtAnyFrameTime) {
    float goalZ = 0;
    ASSERT_TRUE(GoalOfLevel1(goalZ));
    // The stage's last slot and the end wall behind it.
    const float stageEnd = goalZ + 2.6f * 12;
    for (const char* dt : {"0.1", "0.05", "0.0333333", "0.0166667", "0.0083333"}) {
        SCOPED_TRACE(std::string("frame time ") + dt);
        testsupport::TempDir dir;
        nlohmann::json s = HeadlessSummary(std::string("--headless --autoplay --levels 1 "
                                                       "--seconds 90 --frame-dt ") +
                                               dt + " --data-dir '" + dir.path().string() + "'",
                                           dir.path() / "err.txt");
        std::string log = ReadAll(dir.path() / "err.txt");
        ASSERT_TRUE(s.is_object()) << log;
        ASSERT_EQ(s["levelsCleared"].size(), 1u) << s.dump(2);
        EXPECT_TRUE(s["levelsFailed"].empty());
        const auto& player = s["player"];
        EXPECT_TRUE(player["cleared"].get<bool>());
        EXPECT_FALSE(player["dead"].get<bool>());
        // On the stage, not flown over it into the catch volume behind.
        float z = player["position"][2];
        EXPECT_GT(z, goalZ - 3);
        EXPECT_LT(z, stageEnd) << s.dump(2);
        EXPECT_EQ(log.find("PlayerObjStuck"), std::string::npos);
    }
}

}  // namespace
