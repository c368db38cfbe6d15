#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

struct RunResult {
    int code = -1;
    std::string out;
    nlohmann::json summary;
};

// Runs tumblix with the arguments; stdout is kept, stderr goes to a log file.
RunResult Tumblix(const std::string& args, const std::filesystem::path& log, const std::string& prefix = "") {
    std::string cmd = prefix + "'" + std::string(TUMBLIX_BIN) + "' " + args + " 2>'" + log.string() + "'";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto brace = r.out.find('{');
    if (brace != std::string::npos) r.summary = nlohmann::json::parse(r.out.substr(brace), nullptr, false);
    return r;
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool HasLevel(const nlohmann::json& list, int index) {
    if (!list.is_array()) return false;
    for (const auto& e : list)
        if (e.value("index", -1) == index) return true;
    return false;
}

TEST(AppRun, BadArgumentsExitWithTwoAndSayWhy) {
    testsupport::TempDir dir;
    for (const char* args : {"--bogus", "--levels 0", "--frame-dt x", "--ab nope", "--seed",
                             "--skill 1.5", "--skill -0.1", "--start-level 0"}) {
        RunResult r = Tumblix(args, dir.path() / "err.txt");
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(Slurp(dir.path() / "err.txt").find("tumblix:"), std::string::npos) << args;
    }
    RunResult help = Tumblix("--help", dir.path() / "err.txt");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--autoplay"), std::string::npos);
}

TEST(AppRun, ABrokenRecordingIsRefusedWithItsLine) {
    testsupport::TempDir dir;
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"{\"recording\":1,\"frameDt\":\"fast\"}\n", ":1: frameDt"},
        {"{\"recording\":1}\n{\"f\":2.9e57,\"p\":[]}\n", ":2: "},
        {"{\"recording\":1}\n{\"f\":3,\"p\":[[1,\"x\",2]]}\n", ":2: "},
        {"{\"f\":3,\"p\":[]}\n", "is not a recording"},
        {"", "is empty"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.path() / "bad.rec", std::ios::binary | std::ios::trunc) << c.text;
        RunResult r = Tumblix("--headless --replay '" + (dir.path() / "bad.rec").string() +
                                  "' --data-dir '" + dir.path().string() + "'",
                              dir.path() / "err.txt");
        EXPECT_EQ(r.code, 1) << c.text;
        EXPECT_NE(Slurp(dir.path() / "err.txt").find(c.expect), std::string::npos)
            << c.text << "\n" << Slurp(dir.path() / "err.txt");
    }
}

TEST(AppRun, AutoplayClearsTheFirstLevelAndReportsIt) {
    testsupport::TempDir dir;
    RunResult r = Tumblix("--headless --autoplay --levels 1 --seconds 120 --data-dir '" +
                        dir.path().string() + "'",
                    dir.path() / "err.txt");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    ASSERT_TRUE(r.summary.is_object()) << r.out;
    EXPECT_TRUE(HasLevel(r.summary["levelsCleared"], 0)) << r.summary.dump(2);
    // The analytics log has the clear of level index 0, after the level's start.
    std::string events = Slurp(dir.path() / "analytics" / "events.jsonl");
    size_t start = events.find("\"name\":\"level_start\"");
    size_t end = events.find("\"name\":\"level_end\"");
    ASSERT_NE(start, std::string::npos) << events;
    ASSERT_NE(end, std::string::npos) << events;
    EXPECT_LT(start, end);
    nlohmann::json endEvent;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("name", "") == "level_end") endEvent = j;
    }
    ASSERT_TRUE(endEvent.is_object());
    EXPECT_EQ(endEvent["parameters"][0]["name"], "index");
    EXPECT_EQ(endEvent["parameters"][0]["value"], 0);
    // Progress is saved: a second run starts at level 2.
    RunResult again = Tumblix("--headless --seconds 1 --data-dir '" + dir.path().string() + "'",
                        dir.path() / "err2.txt");
    ASSERT_EQ(again.code, 0);
    EXPECT_TRUE(HasLevel(again.summary["levelsStarted"], 1)) << again.summary.dump(2);
}

TEST(AppRun, StartLevelPlaysThatLevelWithTheProgressOfTheOnesBefore) {
    testsupport::TempDir dir;
    const std::string data = " --data-dir '" + dir.path().string() + "'";
    RunResult r = Tumblix("--headless --seconds 2 --start-level 4" + data, dir.path() / "err.txt");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    EXPECT_TRUE(HasLevel(r.summary["levelsStarted"], 3)) << r.summary.dump(2);
    EXPECT_EQ(r.summary["start"]["level"], 4);
    // Three clears earned experience; the gauge row is the one the game then shows.
    EXPECT_GT(r.summary["start"]["gaugeExp"].get<int>(), 0);
    // Saved as a player's own progress: the next start carries on at level 4.
    RunResult again = Tumblix("--headless --seconds 1" + data, dir.path() / "err2.txt");
    ASSERT_EQ(again.code, 0);
    EXPECT_TRUE(HasLevel(again.summary["levelsStarted"], 3)) << again.summary.dump(2);
    // A folder with progress is never written over.
    RunResult refused = Tumblix("--headless --seconds 1 --start-level 2" + data, dir.path() / "err3.txt");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(Slurp(dir.path() / "err3.txt").find("fresh install"), std::string::npos);
}

TEST(AppRun, ARecordedRunReplaysToTheSameState) {
    testsupport::TempDir a, b, c;
    std::string rec = (a.path() / "run.rec").string();
    RunResult recorded = Tumblix("--headless --autoplay --seconds 20 --record '" + rec + "' --data-dir '" +
                               a.path().string() + "'",
                           a.path() / "err.txt");
    ASSERT_EQ(recorded.code, 0) << Slurp(a.path() / "err.txt");
    RunResult replay1 = Tumblix("--headless --replay '" + rec + "' --seconds 20 --data-dir '" +
                              b.path().string() + "'",
                          b.path() / "err.txt");
    RunResult replay2 = Tumblix("--headless --replay '" + rec + "' --seconds 20 --data-dir '" +
                              c.path().string() + "'",
                          c.path() / "err.txt");
    ASSERT_EQ(replay1.code, 0) << Slurp(b.path() / "err.txt");
    ASSERT_EQ(replay2.code, 0);
    EXPECT_EQ(replay1.summary["stateHash"], recorded.summary["stateHash"]);
    EXPECT_EQ(replay2.summary["stateHash"], replay1.summary["stateHash"]);
    // The player really moved sideways under the recorded drags, or the check means little.
    EXPECT_GT(recorded.summary["player"]["position"][2].get<float>(), 100.0f);
}

TEST(AppRun, EndlessModeRestartsAndKeepsTheBestScore) {
    testsupport::TempDir dir;
    RunResult r = Tumblix("--headless --autoplay --endless --seconds 90 --data-dir '" +
                        dir.path().string() + "'",
                    dir.path() / "err.txt");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    std::string log = Slurp(dir.path() / "err.txt");
    // Pieces were laid past the start (walls are every tenth piece), runs ended and restarted.
    EXPECT_NE(log.find("wallLogNumber"), std::string::npos);
    EXPECT_GE(r.summary["endlessRuns"].get<int>(), 2) << r.summary.dump(2);
    int best = r.summary["bestEndlessScoreLogN"].get<int>();
    EXPECT_GE(best, 2);
    // The best score is in the save: a new process reads it back.
    RunResult again = Tumblix("--headless --seconds 0.5 --data-dir '" + dir.path().string() + "'",
                        dir.path() / "err2.txt");
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(again.summary["bestEndlessScoreLogN"].get<int>(), best);
}

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(AppRun, AWindowUnderXvfbShowsRoadBallAndLevelLabel) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testsupport::TempDir dir;
    std::string shot = (dir.path() / "shot.png").string();
    RunResult r = Tumblix("--autoplay --screenshot '" + shot + "' --at-frame 60 --data-dir '" +
                        dir.path().string() + "'",
                    dir.path() / "err.txt", "xvfb-run -a -s '-screen 0 1280x1024x24' ");
    ASSERT_EQ(r.code, 0) << Slurp(dir.path() / "err.txt");
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no screenshot";
    auto at = [&](int x, int y) { return px + (static_cast<size_t>(y) * w + x) * 3; };
    int road = 0, label = 0, ball = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = at(x, y);
            int r8 = p[0], g8 = p[1], b8 = p[2];
            bool white = r8 > 235 && g8 > 235 && b8 > 235;
            bool roadish = r8 > 200 && g8 > 195 && b8 > 180 && std::abs(r8 - b8) < 40;
            if (y > h / 2 && roadish) ++road;
            if (y < h / 8 && x > w / 4 && x < 3 * w / 4 && white) ++label;
            // The player starts at 2, a yellow ball (the shading keeps it yellow).
            if (y > h / 3 && r8 > 200 && g8 > 160 && b8 < 150 && r8 - b8 > 80 && g8 - b8 > 40) ++ball;
        }
    stbi_image_free(px);
    EXPECT_GT(road, w * h / 20) << "no road in the lower half";
    EXPECT_GT(label, 40) << "no level label text at the top";
    EXPECT_GT(ball, 60) << "no ball of 2 on screen";
}

}  // namespace
