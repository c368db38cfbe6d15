/*
 * Checks LevelManager's road frame, its ball materials and its watch for a stuck player, and then
 * RoadPart's joining rule. Each case assembles a small level in a GameTestFixture, where level,
 * manager and player must exist before Start. The stuck cases run hundreds of frames and count the
 * reports in the log, so they catch both a missing report and a repeated one.
 */
#include <gtest/gtest.h>

#include "GameTestFixture.h"
#include "game/RoadPart.h"
#include "platform/physics/BoxCollider.h"

using namespace gametest;

namespace {

TEST(LevelManager, WithoutARoadBuilderTheFrameIsStraight) {
    GameTestFixture f;
    f.Level();
    f.AddManager();
    f.Player({2, 1, 7});
    f.Start();
    // Only z follows the player: its x of 2 does not move the centre off 0.
    EXPECT_EQ(f.manager->RoadCenter, (Vec3{0, 5, 7}));
    EXPECT_FLOAT_EQ(f.manager->RoadWidth, 13);
    EXPECT_EQ(f.manager->RoadZAxis, (Vec3{0, 0, 1}));
    EXPECT_TRUE(f.Logged("ボールは2"));
}

TEST(LevelManager, MaterialDictionaryReplacesTheBallMaterialsOnlyWhenComplete) {
    for (bool complete : {true, false}) {
        GameTestFixture f;
        f.Level();
        f.AddManager();
        f.Player({0, 1, 0});
        Numbes* b = f.Ball(2, {0, 1, 5});
        LevelManager::MaterialDictionary dict;
        // The powers of two from 2 to 2048 are 11 entries. Stopping at 1024 leaves one out, and
        // then the whole dictionary must be ignored.
        for (int n = 2; n <= (complete ? 2048 : 1024); n *= 2)
            dict[std::to_string(n)] = std::make_shared<Material>("over" + std::to_string(n));
        // A copy, needed both for the comparison and for putting the shared asset back.
        auto before = b->_assets->materials;
        f.level->GetComponent<LevelManager>()->ManualStart(&dict, {});
        EXPECT_EQ(b->_assets->materials.size(), complete ? 11u : before.size());
        EXPECT_EQ(b->_assets->materials[0]->name, complete ? "over2" : before[0]->name);
        b->_assets->materials = before;  // the asset is shared by every test
    }
}

TEST(LevelManager, StuckPlayerIsReportedOnceAndNeverWhenDead) {
    for (bool dead : {false, true}) {
        GameTestFixture f;
        f.Level("Level7");
        f.AddManager();
        f.Road();
        PlayerObj* p = f.Player({0, 0.6f, 0});
        GameObject* block = f.scene.CreateObject("Block", f.level);
        block->transform().SetPosition({0, 1, 1.2f});
        // The block is 1 deep around z = 1.2, so its near face is at 0.7, just ahead of the ball.
        // At 20 wide it cannot be passed on the side.
        block->AddComponent<BoxCollider>()->size = {20, 4, 1};
        f.Start();
        p->_speed = 5;
        if (dead) p->Die();
        f.Frames(400);
        // 400 frames leave time for a second report, which must not come.
        EXPECT_EQ(f.LogCount("PlayerObjStuck: Level7"), dead ? 0 : 1);
    }
}

// The endless intro hides the ball for seconds: that wait is not a stuck ball, and the
// watch still catches a ball blocked once it is let go.
TEST(LevelManager, AHiddenOrHeldBallIsWatchedOnlyOnceLetGo) {
    // Two ways of holding the ball, each with and without a block, make four runs.
    enum class Hold { Hidden, Kinematic };
    for (Hold hold : {Hold::Hidden, Hold::Kinematic})
        for (bool blocked : {false, true}) {
            GameTestFixture f;
            f.Level("InfinityLevel");
            f.AddManager();
            f.Road();
            PlayerObj* p = f.Player({0, 0.6f, 0});
            if (blocked) {
                GameObject* block = f.scene.CreateObject("Block", f.level);
                block->transform().SetPosition({0, 1, 1.2f});
                block->AddComponent<BoxCollider>()->size = {20, 4, 1};
            }
            p->_speed = 5;
            f.Start();
            // Hidden switches the whole object off; Kinematic keeps it active and stops only its
            // physics.
            auto setHeld = [&](bool held) {
                if (hold == Hold::Hidden)
                    p->gameObject()->SetActive(!held);
                else
                    p->_rigidBody->SetKinematic(held);
            };
            setHeld(true);
            EXPECT_FALSE(f.manager->PlayerReleased());
            f.Frames(200);
            // Holding alone must not count, even with the block in front.
            EXPECT_EQ(f.LogCount("PlayerObjStuck"), 0) << int(hold);
            setHeld(false);
            EXPECT_TRUE(f.manager->PlayerReleased());
            f.Frames(400);
            EXPECT_EQ(f.LogCount("PlayerObjStuck: InfinityLevel"), blocked ? 1 : 0)
                << int(hold) << " blocked " << blocked;
        }
}

TEST(RoadPart, PolePiecesOfDifferentKindsNeverJoin) {
    using T = RoadPart::RoadType;
    // Every ordered pair is tried, 16 in all, so the rule is also checked to be symmetric.
    const T types[] = {T::Normal, T::PoleLeft, T::PoleCenter, T::PoleRight};
    for (T a : types)
        for (T b : types) {
            RoadPart x, y;
            x.roadType = a;
            y.roadType = b;
            bool expected = a == T::Normal || b == T::Normal || a == b;
            EXPECT_EQ(x.CanConnectWith(&y), expected) << int(a) << " " << int(b);
        }
    RoadPart x;
    EXPECT_FALSE(x.CanConnectWith(nullptr));
}

}  // namespace
