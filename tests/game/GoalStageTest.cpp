// The shipped goal stage on real physics: whatever its number, its speed and where it crosses
// the goal line, the ball is cleared by the volume of its own slot, at any frame time; and a
// ball that leaves the road for the sea ends the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameTestFixture.h"
#include "game/Goal.h"
#include "game/GoalCollider.h"
#include "game/GoalHole.h"
#include "geometry/GeometryComponents.h"
#include "platform/physics/Collider.h"

namespace gametest {
namespace {

struct GoalRun {
    bool cleared = false, dead = false;
    int clearedBy = 0;  // index of the slot volume that took the ball; 0 for none
    float z = 0;        // where the ball ended, along the stage from the 2 slot
};

// Level 1 with the ball started at log number `log`, put on the road 30 units before the
// goal line and `x` across it, then played at frames of `dt` seconds with no input.
GoalRun PlayGoal(int log, float x, float dt) {
    GameTestFixture f;
    vantu::RegisterGeometryComponents();
    // The gauge starts the ball one above its level up to 2048, and at its level from there.
    f.SetGauge(log <= 12 ? log - 1 : log);
    GoalRun r;
    auto tree = Prefab::Build("Prefabs/Levels/Level1");
    EXPECT_TRUE(tree);
    if (!tree) return r;
    f.level = f.scene.Add(std::move(tree));
    f.Start();
    PlayerObj* player = f.manager->PlayerObj();
    Goal* goal = f.level->GetComponentInChildren<Goal>();
    EXPECT_TRUE(player && goal);
    if (!player || !goal) return r;
    f.Frames(10);  // a start past 2048 switches its visual when the merge move ends
    EXPECT_EQ(player->logNumber, log);
    GameObject* line = goal->gameObject()->Find("GoalLine");
    EXPECT_TRUE(line);
    if (!line) return r;
    Vec3 g = goal->transform().position();
    Vec3 start = line->transform().position() + Vec3{x, 0, -30};
    player->GetRigidbody()->MovePosition({start.x, g.y + player->Radius() + 0.01f, start.z});
    player->GetRigidbody()->SetVelocity({0, 0, 20});
    for (float t = 0; t < 20 && !player->Cleared && !player->Dead; t += dt) f.Frames(1, dt);
    r.cleared = player->Cleared;
    r.dead = player->Dead;
    r.z = player->Position().z - g.z;
    for (GoalHole* h : goal->holes)
        if (h->triggerCollider && !h->triggerCollider->enabled())
            if (auto* gc = h->triggerCollider->gameObject()->GetComponent<GoalCollider>())
                r.clearedBy = gc->index;
    return r;
}

// Slow small balls, balls at twice the speed past 2048, the last hole's numbers; crossing
// the line in the middle and near either edge of the road; 10 and 120 frames a second.
TEST(GoalStage, EveryNumberClearsInItsOwnSlotFromAnyLaneAtAnyFrameTime) {
    const float u = 2.6f;
    for (int log : {1, 5, 10, 11, 12, 13})
        for (float x : {0.0f, 5.0f, -6.0f})
            for (float dt : {0.1f, 1.0f / 120}) {
                SCOPED_TRACE(testing::Message()
                             << "number " << (1 << log) << " x " << x << " frame " << dt);
                GoalRun r = PlayGoal(log, x, dt);
                EXPECT_TRUE(r.cleared);
                EXPECT_FALSE(r.dead);
                EXPECT_EQ(r.clearedBy, std::min(1 << log, 4096));
                // Taken where its slot is, not beyond the stage by the catch volume.
                float slot = static_cast<float>(std::min(log, 12) - 1);
                EXPECT_NEAR(r.z, slot * u, 2.5f * u);
            }
}

// Off the road into the sea: the sea's trap volume reaches above the surface, so the ball
// that floats on it is caught, however long the frames.
TEST(GoalStage, ABallOffTheRoadEndsTheRunAtAnyFrameTime) {
    for (float dt : {0.1f, 1.0f / 30, 1.0f / 120}) {
        SCOPED_TRACE(testing::Message() << "frame " << dt);
        GameTestFixture f;
        vantu::RegisterGeometryComponents();
        auto tree = Prefab::Build("Prefabs/Levels/Level1");
        ASSERT_TRUE(tree);
        f.level = f.scene.Add(std::move(tree));
        f.Start();
        PlayerObj* player = f.manager->PlayerObj();
        ASSERT_TRUE(player);
        f.Frames(5, dt);
        // Just past the road's edge, rolling on: the steering drags cannot bring it back.
        Vec3 p = player->Position();
        player->GetRigidbody()->MovePosition(p + f.manager->RoadXAxis * 9.0f);
        float t = 0;
        for (; t < 10 && !player->Dead; t += dt) f.Frames(1, dt);
        EXPECT_TRUE(player->Dead);
        EXPECT_FALSE(player->Cleared);
        EXPECT_LT(player->Position().y, 0);
        EXPECT_LT(t, 5);
    }
}

}  // namespace
}  // namespace gametest
