// Long endless runs take the ball past 2^30, where a number doubled no longer fits in
// an int: under the sanitizers such an overflow is reported (or stops the game), and
// either fails this test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

// Plays up to three seeds of 600 seconds each and stops at the first whose best score exponent
// passes 31. Every run made must be free of reports, exit with 0 and print a JSON summary.
TEST(Endless, BallsPastTwoToTheThirtyPlayOn) {
    int best = 0;
    for (int seed = 1; seed <= 3 && best <= 31; ++seed) {
        // The process id and the seed keep runs apart that share the temporary folder; leftovers
        // under the same name are cleared before use.
        const fs::path dir =
            fs::temp_directory_path() /
            ("tumblix-endless-big-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path err = dir / "err.txt";
        const std::string cmd = std::string("\"") + TUMBLIX_BIN +
                                "\" --headless --autoplay --endless --seconds 600 --seed " +
                                std::to_string(seed) + " --data-dir \"" + dir.string() + "\" 2>\"" +
                                err.string() + "\"";
        FILE* pipe = ::popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
        const int status = ::pclose(pipe);
        std::ifstream errFile(err);
        const std::string log((std::istreambuf_iterator<char>(errFile)), {});
        fs::remove_all(dir);
        // Looked at before the exit status, because a sanitizer may report and let the game go on
        // to exit with 0. The failure message quotes 300 characters from the report.
        const size_t report = log.find("runtime error");
        ASSERT_EQ(report, std::string::npos) << "seed " << seed << ": " << log.substr(report, 300);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "seed " << seed;
        const auto summary = nlohmann::json::parse(out, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << out;
        best = std::max(best, summary.value("bestEndlessScoreLogN", 0));
    }
    // Without this the test would pass on runs whose numbers stayed too small to overflow.
    EXPECT_GT(best, 31) << "no run reached the numbers this test is about";
}

}  // namespace
