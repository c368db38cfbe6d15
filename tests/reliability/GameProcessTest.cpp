// Faults around the real program, run headless: a second copy on the same data folder,
// a data folder that cannot be used, and assets that are damaged or missing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DeepJson.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Stays -1 when the shell did not exit normally, so it cannot be mistaken for an exit code of
    // the game.
    int code = -1;
    std::string out, err;
    // Parsing with exceptions off gives a discarded value for output that is not JSON. Callers
    // check the exit code first, so that the error output is shown in that case.
    nlohmann::json summary() const { return nlohmann::json::parse(out, nullptr, false); }
};

// A file that does not exist gives an empty string and no error, which lets the tests poll for a
// file that is still to be written.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `limitSeconds` kills a run that would not end on its own (the code is then not 0 or 1).
std::string Command(const fs::path& assets, const std::string& args, int limitSeconds = 0) {
    const std::string limit =
        limitSeconds > 0 ? "timeout -s KILL " + std::to_string(limitSeconds) + " " : "";
    // The variable is set for this one command and not for the test process. Paths stand in single
    // quotes, so they may hold spaces but no single quote. The arguments come last and are passed
    // to the shell as they are, so a caller can add redirections or run the game in the
    // background.
    return "TUMBLIX_ASSETS='" + assets.string() + "' " + limit +
           "'" TUMBLIX_GAME_EXE "' --headless " + args;
}

Outcome Play(const testsupport::TempDir& tmp, const std::string& args,
             const fs::path& assets = TUMBLIX_SOURCE_ASSETS, int limitSeconds = 0) {
    // A later run in the same folder overwrites both files, so their text is copied into the
    // Outcome before returning.
    const fs::path out = tmp.path() / "out.txt", err = tmp.path() / "err.txt";
    Outcome r;
    const int status = std::system(
        (Command(assets, args, limitSeconds) + " >'" + out.string() + "' 2>'" + err.string() + "'")
            .c_str());
    // std::system returns a wait status and not an exit code, so it has to be unpacked.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

}  // namespace

TEST(GameProcess, ASecondCopyOnTheSameDataFolderSaysSoAndLeavesTheFirstAlone) {
    testsupport::TempDir tmp("copies");
    const fs::path data = tmp.path() / "data", pidFile = tmp.path() / "first.pid";
    // The shell writes the process id of its background job to the file. No time limit is given
    // here, because with `timeout` in front the id would be that of `timeout` and not of the game.
    const std::string background = Command(
        TUMBLIX_SOURCE_ASSETS, "--autoplay --seconds 100000 --data-dir '" + data.string() +
                                   "' >/dev/null 2>&1 & echo $! >'" + pidFile.string() + "'");
    ASSERT_EQ(std::system(background.c_str()), 0);
    const pid_t first = std::stoi(Slurp(pidFile));
    // The first copy holds the folder once its lock file names it.
    const fs::path lock = data / "tumblix.lock";
    // Waits up to 500 * 20 ms = 10 s. Starting the second copy earlier could let it take the
    // folder first and turn the roles around.
    for (int i = 0; i < 500 && Slurp(lock).find(std::to_string(first)) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(Slurp(lock).find(std::to_string(first)), std::string::npos);

    Outcome second = Play(tmp, "--autoplay --levels 1 --data-dir '" + data.string() + "'");
    // SIGKILL cannot be caught, so the first copy has no chance to tidy up its lock file, and the
    // third run must get in all the same.
    kill(first, SIGKILL);
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("process " + std::to_string(first)), std::string::npos);
    // Any summary on standard output would mean that the second copy had run a game before it gave
    // up.
    EXPECT_TRUE(second.out.empty()) << "the second copy played: " << second.out;

    // Once the first copy is gone, even killed, the folder is free again.
    for (int i = 0; i < 100 && kill(first, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above sends signal 0, which delivers nothing and only tells whether the process
    // still exists. It waits up to 2 s, since a process may take a moment to disappear after the
    // kill.
    Outcome third = Play(tmp, "--autoplay --seconds 1 --data-dir '" + data.string() + "'");
    EXPECT_EQ(third.code, 0) << third.err;
}

TEST(GameProcess, ADataFolderThatCannotBeUsedStillPlays) {
    testsupport::TempDir tmp("nodata");
    // The parent of this path is a regular file, so the folder cannot be created, whatever rights
    // the user has.
    const fs::path unusable = tmp.Write("a-file", "x") / "data";
    Outcome r = Play(tmp, "--autoplay --levels 1 --data-dir '" + unusable.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.summary()["levelsCleared"].size(), 1u) << r.out;
}

TEST(GameProcess, ADamagedLevelIsNamedAndTheNextOneIsPlayed) {
    testsupport::TempDir tmp("damaged");
    const fs::path assets = tmp.path() / "assets";
    // The damage is done to a copy, so the source assets stay whole for the other tests.
    fs::copy(TUMBLIX_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    const fs::path level = assets / "Prefabs/Levels/Level1.json";
    const std::string text = Slurp(level);
    // The first third of the file opens objects that are not closed again, so it cannot be parsed.
    // The stream is a temporary and closes at the end of the statement, before the game reads the
    // file.
    std::ofstream(level, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 3);

    Outcome r = Play(tmp, "--autoplay --levels 1 --data-dir '" + (tmp.path() / "data").string() + "'",
                 assets);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Prefabs/Levels/Level1 is not valid JSON"), std::string::npos) << r.err;
    const auto cleared = r.summary()["levelsCleared"];
    ASSERT_EQ(cleared.size(), 1u) << r.out;
    // The index counts from 0, so 1 is the level after the damaged Level1.
    EXPECT_EQ(cleared[0]["index"], 1) << "the next level of the table is played";
}

TEST(GameProcess, ADeeplyNestedLevelIsNamedAndTheNextOneIsPlayed) {
    testsupport::TempDir tmp("deep");
    const fs::path assets = tmp.path() / "assets";
    fs::copy(TUMBLIX_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    // Ten thousand objects one inside the other: about 260 KB.
    std::ofstream(assets / "Prefabs/Levels/Level1.json", std::ios::binary | std::ios::trunc)
        << testsupport::NestedChildren(10000);

    Outcome r = Play(
        tmp, "--autoplay --levels 1 --data-dir '" + (tmp.path() / "data").string() + "'", assets);
    // A stack overflow in a recursive reader would end the process by a signal and show up here as
    // a nonzero code. The error text is cut so that a failure message stays readable.
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("Prefabs/Levels/Level1 is not valid JSON: arrays and objects nested"),
              std::string::npos)
        << r.err;
    const auto cleared = r.summary()["levelsCleared"];
    ASSERT_EQ(cleared.size(), 1u) << r.out;
    EXPECT_EQ(cleared[0]["index"], 1);
}

TEST(GameProcess, WithoutItsAssetsTheGameExitsNamingWhatIsMissing) {
    testsupport::TempDir tmp("noassets");
    Outcome r = Play(tmp, "--autoplay --levels 1 --data-dir '" + (tmp.path() / "data").string() + "'",
                 tmp.path() / "no-such-folder");
    // The code must be 1, the game's own refusal, and not just something other than 0, which a
    // crash would give as well.
    EXPECT_EQ(r.code, 1);
    // The hub is the first asset the game needs; it is named, and nothing runs on.
    EXPECT_NE(r.err.find("tumblix: the services hub Prefabs/CoreServices could not be loaded"),
              std::string::npos)
        << r.err;
}

// Content that leaves nothing to play must end a headless run with a reason, never keep it
// waiting for a level that will not come.
TEST(GameProcess, ContentWithNothingToPlayEndsAHeadlessRunSayingWhy) {
    struct Case {
        const char* name;
        const char* args;
        // Receives the case's own copy of the assets and damages it in place before the game
        // starts.
        std::function<void(const fs::path& assets)> breakIt;
        std::vector<std::string> expected;  // in the error output
    };
    auto write = [](const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    };
    // Calls f for files whose name begins with "Level"; rfind with position 0 tests the prefix
    // alone. InfinityLevel.json therefore stays whole.
    auto eachLevel = [](const fs::path& assets, const std::function<void(const fs::path&)>& f) {
        for (auto& e : fs::directory_iterator(assets / "Prefabs/Levels"))
            if (e.path().filename().string().rfind("Level", 0) == 0) f(e.path());
    };
    // The expected texts come in two parts where levels fail to load: the reason for the first
    // failure, and the final message that gives up.
    const Case cases[] = {
        {"no player prefab",
         "--autoplay --levels 3",
         [](const fs::path& a) { fs::remove(a / "Prefabs/Player.json"); },
         {"level load failure: Level1 index=0 Prefabs/Levels/Level1/children/1/prefab: cannot "
          "load prefab Prefabs/Player",
          "tumblix: no level can be played: 10 levels in a row could not be loaded"}},
        {"every level broken",
         "--autoplay --levels 3",
         [&](const fs::path& a) {
             // An object cut off after its key is not JSON at all, while the {} of the next case
             // parses but holds no LevelManager. Both must lead to the same final message.
             eachLevel(a, [&](const fs::path& l) { write(l, "{\"name\":"); });
         },
         {"Prefabs/Levels/Level1 is not valid JSON", "level load failure: Level1 index=0 ",
          "tumblix: no level can be played: 10 levels in a row could not be loaded"}},
        {"every level empty",
         "--autoplay --levels 3",
         [&](const fs::path& a) { eachLevel(a, [&](const fs::path& l) { write(l, "{}"); }); },
         {"level load failure: Level1 index=0 Prefabs/Levels/Level1 has no LevelManager",
          "tumblix: no level can be played: 10 levels in a row could not be loaded"}},
        {"empty level table",
         "--autoplay --levels 3",
         [&](const fs::path& a) {
             // Both tables are replaced, so whichever of them the run picks has no levels.
             for (const char* t : {"210623", "orig"})
                 write(a / "LevelTables" / (std::string(t) + ".json"), R"({"levels": []})");
         },
         {"tumblix: no level can be played: the level table is empty or missing"}},
        {"level table of the wrong type",
         "--autoplay --levels 3",
         [&](const fs::path& a) {
             // Valid JSON, but with an object where the list belongs; the message must be the same
             // as for an empty table.
             for (const char* t : {"210623", "orig"})
                 write(a / "LevelTables" / (std::string(t) + ".json"), R"({"levels": {"a": 1}})");
         },
         {"tumblix: no level can be played: the level table is empty or missing"}},
        {"endless level empty",
         "--autoplay --endless --levels 2",
         [&](const fs::path& a) { write(a / "Prefabs/Levels/InfinityLevel.json", "{}"); },
         {"level load failure: InfinityLevel Prefabs/Levels/InfinityLevel has no LevelManager",
          "tumblix: no level can be played: the endless level could not be loaded"}},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so neither the damage nor the saved data of one case reaches
        // the next.
        testsupport::TempDir tmp("unplayable");
        const fs::path assets = tmp.path() / "assets";
        fs::copy(TUMBLIX_SOURCE_ASSETS, assets, fs::copy_options::recursive);
        c.breakIt(assets);
        // A game that kept waiting would be killed after 120 s, and the check for code 1 would
        // then fail instead of the test hanging.
        Outcome r =
            Play(tmp, std::string(c.args) + " --data-dir '" + (tmp.path() / "data").string() + "'",
                 assets, 120);
        EXPECT_EQ(r.code, 1) << c.name << "\n" << r.err.substr(0, 2000);
        for (const std::string& text : c.expected)
            EXPECT_NE(r.err.find(text), std::string::npos) << c.name << ": " << text;
    }
}

// One empty level among good ones is skipped like a damaged one.
TEST(GameProcess, AnEmptyLevelIsSkippedAndTheNextOneIsPlayed) {
    testsupport::TempDir tmp("emptylevel");
    const fs::path assets = tmp.path() / "assets";
    fs::copy(TUMBLIX_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    // This is valid JSON, so the level gets past the parser and fails later, when its LevelManager
    // is looked for.
    std::ofstream(assets / "Prefabs/Levels/Level1.json", std::ios::trunc) << "{}";
    Outcome r =
        Play(tmp, "--autoplay --levels 1 --data-dir '" + (tmp.path() / "data").string() + "'",
             assets, 120);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Prefabs/Levels/Level1 has no LevelManager"), std::string::npos);
    const auto cleared = r.summary()["levelsCleared"];
    ASSERT_EQ(cleared.size(), 1u) << r.out;
    // Level1 has index 0, so the one level cleared must be its successor.
    EXPECT_EQ(cleared[0]["index"], 1);
}

// A program started from a big process (a test harness) reports its own peak, not its
// parent's: the system's usage counters carry the parent's size over a fork.
TEST(GameProcess, PeakMemoryIsTheGamesOwn) {
    testsupport::TempDir tmp("peak");
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory makes the game itself about 200 MB.
    constexpr size_t kParentMb = 640;
#else
    // Has to be well above what the game itself uses, or the comparison at the end could not tell
    // the two apart.
    constexpr size_t kParentMb = 192;
#endif
    std::vector<char> ballast(kParentMb << 20);
    // Writes one byte in every 4096 so that the buffer takes up real memory and not just address
    // space.
    for (size_t i = 0; i < ballast.size(); i += 4096) ballast[i] = 1;
    const std::string out = (tmp.path() / "out.txt").string(),
                      data = (tmp.path() / "data").string();
    // Started with fork and exec instead of Play, because std::system would put a shell between
    // this large process and the game.
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        // Descriptor 1 is standard output, where the game prints its summary; the error output on
        // 2 is thrown away.
        dup2(fd, 1);
        dup2(null, 2);
        setenv("TUMBLIX_ASSETS", TUMBLIX_SOURCE_ASSETS, 1);
        // The argument list is variadic, so its end needs a null of pointer type; a plain 0 could
        // be passed as an int.
        execl(TUMBLIX_GAME_EXE, TUMBLIX_GAME_EXE, "--headless", "--autoplay", "--frames", "30",
              "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and buffered output copied
        // from the test program, and 127 fails the status check below.
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto summary = nlohmann::json::parse(Slurp(out), nullptr, false);
    // Output that is not JSON parses to a discarded value, which contains nothing, so this catches
    // that case too.
    ASSERT_TRUE(summary.contains("peakRssMb")) << Slurp(out);
    const double peak = summary["peakRssMb"].get<double>();
    EXPECT_GT(peak, 0.0);
    // The bound is 0.75 * 192 = 144 MB, or 480 MB with the sanitizer; a peak that included the
    // parent would be above it.
    EXPECT_LT(peak, kParentMb * 0.75) << "the parent's " << kParentMb << " MB counted in";
    // Reading the buffer after the child has ended keeps it in use for the whole run.
    EXPECT_EQ(ballast[4096], 1);
}

// In a window the message stays up until the player leaves: a tap (down and up) quits.
TEST(GameProcess, InAWindowNothingToPlayWaitsForATapToQuit) {
    testsupport::TempDir tmp("unplayable-window");
    const fs::path assets = tmp.path() / "assets";
    fs::copy(TUMBLIX_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    for (const char* t : {"210623", "orig"})
        std::ofstream(assets / "LevelTables" / (std::string(t) + ".json"), std::ios::trunc)
            << R"({"levels": []})";
    // A long recording, so that only the tap can end the run.
    const std::string header = std::string(R"({"recording": 2, "version": ")") + TUMBLIX_VERSION +
                               R"(", "frameDt": 0.016666668, "size": [540, 960]})";
    // At the frame length in the header, 100000 frames are about 28 minutes of game time, far
    // beyond both limits below.
    const std::string end = "{\"end\": 100000}\n";
    struct Case {
        const char* name;
        std::string input;
        // For the run without a tap this is how long it must keep waiting before it is killed; for
        // the run with a tap it is just an upper bound.
        int limitSeconds;
        bool quits;
    };
    // The tap goes down at frame 20 and up at frame 23, at the same point of the 540 by 960
    // window. Only that run may end by itself with code 0.
    const Case cases[] = {
        {"no tap", header + "\n" + end, 4, false},
        {"a tap",
         header + "\n{\"f\": 20, \"e\": [[\"d\", 1, 270, 600]]}\n{\"f\": 23, \"e\": [[\"u\", 1, 270, 600]]}\n" + end,
         60, true},
    };
    for (const Case& c : cases) {
        // A folder of its own: a killed copy may hold its lock a moment longer.
        const fs::path input = tmp.Write("input.jsonl", c.input),
                       data = tmp.path() / (std::string("data-") + (c.quits ? "tap" : "none"));
        // SDL's offscreen driver gives the game a window without a display. The variables stand
        // before `timeout`, which passes its environment on to the game.
        const std::string command = "SDL_VIDEODRIVER=offscreen TUMBLIX_ASSETS='" + assets.string() +
                                    "' timeout -s KILL " + std::to_string(c.limitSeconds) + " '" +
                                    TUMBLIX_GAME_EXE "' --replay '" + input.string() +
                                    "' --data-dir '" + data.string() + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        // A run killed at its limit does not give code 0, so this is true only if the game quit by
        // itself and without an error.
        const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_EQ(exited, c.quits) << c.name << ": status " << status;
    }
}
