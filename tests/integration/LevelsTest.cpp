// Plays the whole default level table with the autoplayer in one headless game process,
// as a player would from a fresh install.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

struct HeadlessRun {
    int exitCode = -1;
    nlohmann::json summary;
};

HeadlessRun PlayHeadless(const std::string& args) {
    fs::path dir = fs::temp_directory_path() / ("tumblix-levels-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string cmd = std::string("\"") + TUMBLIX_BIN + "\" --headless --autoplay --data-dir \"" +
                      dir.string() + "\" " + args + " 2>/dev/null";
    HeadlessRun run;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::string out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.summary = nlohmann::json::parse(out, nullptr, false);
    fs::remove_all(dir);
    return run;
}

constexpr int kTableLevels = 30;

TEST(Levels, EveryLevelOfTheDefaultTableIsClearedWithinThreeAttempts) {
    // Generous in time: a stuck or endless level shows as a missing clear, not a hang.
    HeadlessRun run = PlayHeadless("--levels " + std::to_string(kTableLevels) + " --seconds 3600");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.summary.is_object()) << "no JSON summary";
    std::map<int, int> cleared, failed;
    for (const auto& l : run.summary["levelsCleared"]) ++cleared[l["index"].get<int>()];
    for (const auto& l : run.summary["levelsFailed"]) ++failed[l["index"].get<int>()];
    // A run the autoplayer gave up on and retried was an attempt too.
    for (const auto& l : run.summary["levelsRetried"]) ++failed[l["index"].get<int>()];
    for (int i = 0; i < kTableLevels; ++i) {
        // A level that does not load, or lacks its road or goal, is never cleared.
        EXPECT_EQ(cleared[i], 1) << "level " << i + 1 << " was not cleared";
        EXPECT_LE(failed[i], 2) << "level " << i + 1 << " needed more than three attempts";
    }
}

}  // namespace
