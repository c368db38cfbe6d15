// The autoplayer's player model: a person-like player is as repeatable as the perfect one,
// and plays differently from it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

nlohmann::json Play(const std::string& args) {
    static int run = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("tumblix-skill-" + std::to_string(::getpid()) + "-" + std::to_string(++run));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string cmd = std::string("\"") + TUMBLIX_BIN + "\" --headless --autoplay --data-dir \"" +
                      dir.string() + "\" " + args + " 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    if (pipe) {
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
        ::pclose(pipe);
    }
    fs::remove_all(dir);
    return nlohmann::json::parse(out, nullptr, false);
}

TEST(AutoplaySkill, TheSameSeedPlaysTheSameGame) {
    const std::string args = "--skill 0.5 --start-level 6 --levels 1 --seconds 90";
    nlohmann::json a = Play(args + " --seed 7"), b = Play(args + " --seed 7"),
                   perfect = Play("--start-level 6 --levels 1 --seconds 90 --seed 7");
    ASSERT_TRUE(a.is_object() && b.is_object() && perfect.is_object());
    EXPECT_EQ(a["stateHash"], b["stateHash"]);
    EXPECT_EQ(a["frames"], b["frames"]);
    EXPECT_NE(a["stateHash"], perfect["stateHash"]) << "the skill changed nothing";
}

}  // namespace
