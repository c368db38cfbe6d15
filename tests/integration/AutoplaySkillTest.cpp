// The autoplayer's player model: a person-like player is as repeatable as the perfect one,
// and plays differently from it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/GameRun.h"

namespace {

nlohmann::json Play(const std::string& args) {
    return nlohmann::json::parse(testsupport::RunGame(TUMBLIX_BIN, "--headless --autoplay " + args).output,
                                 nullptr, false);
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
