/*
 * Drives the goal through direct calls to the player's trigger and collision handlers, so no ball
 * has to roll there. Crossing the line fills the holes larger than the ball, places the back wall
 * behind its own hole and speeds up time. Entering the matching volume then clears the level and
 * restores the time scale. GoalLevel builds the whole scene in code, and each test picks the
 * starting ball through the gauge.
 */
#include <gtest/gtest.h>

#include "GameTestFixture.h"
#include "game/Goal.h"
#include "game/GoalCollider.h"
#include "game/GoalHole.h"
#include "game/GoalLine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

using namespace gametest;

namespace {

// A goal of holes 2 ... 4096 one unit apart, floors at y = -1, volumes at y = 0.5.
struct GoalLevel {
    GameTestFixture f;
    Goal* goal = nullptr;
    PlayerObj* player = nullptr;
    // In the same order as goal->holes: index i belongs to number 2^(i + 1), so index 5 is the 64
    // hole.
    std::vector<BoxCollider*> volumes;

    // The gauge is stored before the level starts because it sets the starting number: 3 gives 16,
    // 5 gives 64 and 12 gives 4096.
    explicit GoalLevel(int gauge) {
        f.SetGauge(gauge);
        f.Level();
        f.AddManager();
        player = f.Player({0, 1, 0}, true);
        GameObject* g = f.scene.CreateObject("Goal", f.level);
        g->transform().SetPosition({0, 0, 100});
        for (int n = 2; n <= 4096; n *= 2) {
            GameObject* h = f.scene.CreateObject("Hole" + std::to_string(n), g);
            auto* hole = h->AddComponent<GoalHole>();
            hole->number = n;
            GameObject* floor = f.scene.CreateObject("Floor", h);
            floor->transform().SetLocalPosition({0, -1, 0});
            hole->bottomCollider = floor->AddComponent<BoxCollider>();
            GameObject* vol = f.scene.CreateObject("Volume", h);
            vol->tag = "Clear";
            vol->transform().SetLocalPosition({0, 0.5f, 0});
            auto* box = vol->AddComponent<BoxCollider>();
            box->isTrigger = true;
            vol->AddComponent<GoalCollider>()->index = n;
            hole->triggerCollider = box;
            volumes.push_back(box);
        }
        goal = g->AddComponent<Goal>();
        // Runs while the holes are the only children of the goal; the wall, plate and text added
        // below carry no GoalHole and must stay out of this list.
        for (auto& c : g->children()) goal->holes.push_back(c->GetComponent<GoalHole>());
        goal->wallTransform = f.scene.CreateObject("BackWall", g);
        goal->unitSize = 2;
        goal->over2048Parent = f.scene.CreateObject("Over2048", g);
        goal->over2048Render = goal->over2048Parent->AddComponent<MeshRenderer>();
        goal->over2048Text = f.scene.CreateObject("Text", g)->AddComponent<TextMesh>();
        goal->Awake();
        f.Start();
        f.Frames(10);  // starting visuals settle
    }
    int Filled() const {
        int n = 0;
        // Floors are built at local y = -1, so one standing higher has been raised to fill its
        // hole.
        for (GoalHole* h : goal->holes) n += h->bottomCollider->transform().localPosition().y > -1;
        return n;
    }
    bool IsFilled(int number) const {
        for (GoalHole* h : goal->holes)
            if (h->number == number) return h->bottomCollider->transform().localPosition().y > -1;
        return false;
    }
    // Hands the line's trigger box straight to the player, so the crossing happens at once,
    // wherever the ball is. Call it once per level, as each call adds another line object.
    void EnterGoalLine() {
        GameObject* line = f.scene.CreateObject("GoalLine", f.level);
        line->tag = "Goal";
        auto* box = line->AddComponent<BoxCollider>();
        box->isTrigger = true;
        line->AddComponent<GoalLine>();
        player->OnTriggerEnter(box);
    }
};

TEST(Goal, BallOf64FillsTheLargerHolesAndClearsInItsOwn) {
    GoalLevel g(5);
    ASSERT_EQ(g.player->Number(), 64);
    EXPECT_FALSE(g.goal->wallTransform->activeSelf());
    g.EnterGoalLine();
    EXPECT_TRUE(g.player->BeyondGoalLine);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.6f);
    EXPECT_EQ(g.Filled(), 6);  // 128 ... 4096
    EXPECT_FALSE(g.IsFilled(64));
    // Index 6 is the 128 hole, the first one larger than the ball; its floor has risen from -1 to
    // 0.4.
    EXPECT_FLOAT_EQ(g.goal->holes[6]->bottomCollider->transform().localPosition().y, 0.4f);
    EXPECT_TRUE(g.goal->wallTransform->activeSelf());
    // The wall stands at unitSize times the index of the ball's own hole, and 64 has index 5.
    EXPECT_FLOAT_EQ(g.goal->wallTransform->transform().localPosition().z, 2 * 5);
    EXPECT_FALSE(g.goal->over2048Parent->activeSelf());
    g.player->OnTriggerEnter(g.volumes[5]);  // the 64 hole
    EXPECT_TRUE(g.player->Cleared);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    // The volume that takes the ball is switched off by the clear.
    EXPECT_FALSE(g.volumes[5]->enabled());
}

TEST(Goal, BallOf8192ClearsInTheLastHoleAndShowsItsNumber) {
    GoalLevel g(12);
    // Gauge 12 starts the ball at 4096, so merging an equal ball makes 8192, a number without a
    // hole of its own.
    g.player->OnMerge(g.f.Ball(4096, {5, 1, 20}));
    g.f.Frames(10);
    ASSERT_EQ(g.player->Number(), 8192);
    g.EnterGoalLine();
    EXPECT_EQ(g.Filled(), 0);
    // The hole index stops at the last one, 11, so the wall goes no further than the 4096 hole.
    EXPECT_FLOAT_EQ(g.goal->wallTransform->transform().localPosition().z, 2 * 11);
    EXPECT_TRUE(g.goal->over2048Parent->activeSelf());
    EXPECT_EQ(g.goal->over2048Text->text, "8192");
    g.player->OnTriggerEnter(g.volumes[11]);
    EXPECT_TRUE(g.player->Cleared);
}

// The 128 hole is filled while the ball is 64 and stays filled after the ball grows to 128, though
// it now matches; only the wall moves on, from index 5 to 6.
TEST(Goal, GrowingAfterTheLineMovesTheWallAndKeepsHolesFilled) {
    GoalLevel g(5);
    g.EnterGoalLine();
    ASSERT_TRUE(g.IsFilled(128));
    Numbes* b = g.f.Ball(64, {5, 1, 20});
    g.player->OnMerge(b);
    EXPECT_EQ(g.player->Number(), 128);
    EXPECT_FLOAT_EQ(g.goal->wallTransform->transform().localPosition().z, 2 * 6);
    EXPECT_TRUE(g.IsFilled(128));
}

TEST(Goal, WrongHolesSpeedTheGameUp) {
    GoalLevel g(3);  // 16
    g.EnterGoalLine();
    for (int i = 0; i < 3; ++i) g.player->OnTriggerEnter(g.volumes[i]);  // 2, 4, 8
    // The line sets 1.6 and the three smaller holes add 0.3 in all.
    EXPECT_NEAR(Time::timeScale(), 1.9f, 1e-5f);
    EXPECT_FALSE(g.player->Cleared);
    g.player->OnTriggerEnter(g.volumes[3]);
    EXPECT_TRUE(g.player->Cleared);
    EXPECT_NEAR(Time::timeScale(), 1.0f, 1e-5f);
    // Bouncing back over smaller slots after the clear leaves the time scale alone.
    g.player->OnTriggerEnter(g.volumes[2]);
    g.player->OnTriggerEnter(g.volumes[1]);
    EXPECT_NEAR(Time::timeScale(), 1.0f, 1e-5f);
}

TEST(Goal, EachLargerHoleBlockSoundsOnce) {
    GoalLevel g(3);
    // Counts the recorded cues that carry notes, leaving out cues that only play clips.
    auto notes = [&] {
        int n = 0;
        for (auto& c : g.f.cues) n += !c.notes.empty();
        return n;
    };
    g.player->OnCollideGoalHole(g.goal->holes[4]);  // 32
    g.player->OnCollideGoalHole(g.goal->holes[4]);
    // 16 is the ball's own number, so this hole adds no note; the repeated 32 above adds none
    // either.
    g.player->OnCollideGoalHole(g.goal->holes[3]);  // 16
    EXPECT_EQ(notes(), 1);
    // A different larger hole, 64, sounds again, so the limit is per hole and not per run.
    g.player->OnCollideGoalHole(g.goal->holes[5]);
    EXPECT_EQ(notes(), 2);
}

}  // namespace
