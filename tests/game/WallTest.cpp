/*
 * Checks what happens when the player's ball meets a numbered wall or a trap volume. WallLevel
 * builds a small level with a player, a wall, one wall fragment and a trigger volume. The tests
 * pass that volume straight to the player's OnTriggerEnter, so no ball has to travel there, and
 * then read the player's flags and the state of the wall's objects. The raw pointers lead into the
 * fixture's scene and must not outlive it.
 */
#include <gtest/gtest.h>

#include "GameTestFixture.h"
#include "game/RoadPartNumberWall.h"
#include "game/Trap.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/TextMesh.h"

using namespace gametest;

namespace {

struct WallLevel {
    GameTestFixture f;
    PlayerObj* player = nullptr;
    RoadPartNumberWall* wall = nullptr;
    RigidBody* fragment = nullptr;
    BoxCollider* volume = nullptr;

    WallLevel(int gauge, int wallLog) {
        f.SetGauge(gauge);
        f.Level();
        f.AddManager();
        player = f.Player({0, 10, 0});
        GameObject* w = f.scene.CreateObject("Wall", f.level);
        w->transform().SetPosition({0, 20, 50});
        wall = w->AddComponent<RoadPartNumberWall>();
        GameObject* whole = f.scene.CreateObject("Whole", w);
        wall->_tile = f.scene.CreateObject("Tile", whole);
        GameObject* frag = f.scene.CreateObject("Fragment", whole);
        frag->AddComponent<BoxCollider>();
        fragment = frag->AddComponent<RigidBody>();
        fragment->useGravity = false;
        // Kinematic and inactive at first, so a burst has to change both; the first test checks
        // that each has flipped.
        fragment->SetKinematic(true);
        frag->SetActive(false);
        wall->_tileRigidbodies = {fragment};
        wall->_explosionRB = fragment;
        GameObject* v = f.scene.CreateObject("Volume", w);
        v->tag = "Wall";
        volume = v->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        wall->_wallCollider = volume;
        wall->_wallText = f.scene.CreateObject("Text", w)->AddComponent<TextMesh>();
        wall->SetNumber(wallLog);
        f.Start();
    }
};

TEST(NumberWall, BurstsForAnEqualNumberAndKillsASmallerOne) {
    {
        // The wall shows 2 to the power of its log, 2^10 = 1024. The gauge counts one lower, so
        // gauge 9 equals this wall and gauge 8 stands for 512.
        WallLevel w(9, 10);  // 1024 against 1024
        EXPECT_EQ(w.wall->_wallText->text, "1024");
        w.player->OnTriggerEnter(w.volume);
        EXPECT_FALSE(w.player->Dead);
        EXPECT_FALSE(w.wall->_tile->activeSelf());
        EXPECT_TRUE(w.fragment->gameObject()->activeSelf());
        EXPECT_FALSE(w.fragment->isKinematic());
        EXPECT_FALSE(w.volume->enabled());
        EXPECT_TRUE(w.f.CuePlayed("ForNative/Glass_explosion_1"));
        EXPECT_TRUE(w.f.Logged("Number Wall: Wall1024"));
    }
    {
        WallLevel w(8, 10);  // 512
        w.player->OnTriggerEnter(w.volume);
        EXPECT_TRUE(w.player->Dead);
        EXPECT_EQ(w.player->DeadTimer, 0);
        EXPECT_TRUE(w.wall->_tile->activeSelf());
        EXPECT_TRUE(w.f.CuePlayed("ForNative/Glass_broken_soft_6"));
    }
}

TEST(NumberWall, ExplosionGrowsWithTheBallSpeedAndTheWallHidesAfterThreeSeconds) {
    for (float speed : {0.0f, 20.0f}) {
        WallLevel w(9, 10);
        w.player->GetRigidbody()->useGravity = false;
        w.player->GetRigidbody()->SetVelocity({0, 0, speed});
        w.player->OnTriggerEnter(w.volume);
        // A single step turns the force into velocity: 100 * 0.99 * 0.02 = 1.98 at speed 0 and 300
        // * 0.99 * 0.02 = 5.94 at speed 20. The 0.99 is the linear falloff 1 - 1/100.
        PhysicsWorld::Get().Step(0.02f);
        // Force 100 + 10 x speed at 1 unit of a radius of 100, for one step on mass 1.
        float expected = (100 + 10 * speed) * 0.99f * 0.02f;
        EXPECT_NEAR(w.fragment->velocity().z, -expected, expected * 0.02f) << speed;
        GameObject* whole = w.wall->_tile->parent();
        // The checks after 145 and 155 frames bracket the moment of hiding, so a frame or two of
        // drift does not fail the test.
        w.f.Frames(145);
        EXPECT_TRUE(whole->activeSelf());
        w.f.Frames(10);
        EXPECT_FALSE(whole->activeSelf());
    }
}

TEST(Traps, TrapVolumeKillsClearsOrEndsTheRunAtOnce) {
    struct Case {
        bool endless, beyondGoal;
        bool dead, cleared;
        // Compared with ==, so the untouched timer of the cleared case must hold exactly kMissing.
        float deadTimer;
    };
    for (Case c :
         {Case{false, false, true, false, 0}, Case{true, false, true, false, 3.4028235e38f},
          Case{false, true, false, true, platform::kMissing}}) {
        GameTestFixture f;
        // Shared by all fixtures, so each case assigns it, false included, before its level is
        // built.
        Main::infinityMode = c.endless;
        f.Level();
        f.AddManager();
        PlayerObj* p = f.Player({0, 1, 0});
        f.Start();
        p->BeyondGoalLine = c.beyondGoal;
        GameObject* t = f.scene.CreateObject("TrapVolume", f.level);
        t->tag = "Trap";
        auto* box = t->AddComponent<BoxCollider>();
        box->isTrigger = true;
        t->AddComponent<Trap>();
        p->OnTriggerEnter(box);
        EXPECT_EQ(p->Dead, c.dead);
        EXPECT_EQ(p->Cleared, c.cleared);
        EXPECT_EQ(p->DeadTimer, c.deadTimer);
    }
}

}  // namespace
