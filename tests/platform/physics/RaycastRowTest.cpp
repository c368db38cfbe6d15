#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/PhysicsTestScene.h"
#include "platform/physics/RaycastRow.h"

namespace physics_test {
namespace {

// Same answer to the bit: whether it hits, what, where, at which distance, which normal.
void ExpectSameHit(PhysicsWorld& world, RaycastRow& row, Vec3 origin, Vec3 dir, float length) {
    RaycastHit a, b;
    bool hitA = row.Cast(origin, a);
    bool hitB = world.Raycast(origin, dir, length, b);
    ASSERT_EQ(hitA, hitB) << origin.x << " " << origin.z;
    if (!hitA) return;
    EXPECT_EQ(a.collider, b.collider) << origin.x;
    EXPECT_EQ(a.distance, b.distance) << origin.x;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ((&a.point.x)[k], (&b.point.x)[k]) << origin.x;
        EXPECT_EQ((&a.normal.x)[k], (&b.normal.x)[k]) << origin.x;
    }
}

// A tilted, bumpy road with a ball on it, a pole, a trigger and a kinematic block; probes
// every quarter unit across it, on the road's cell seams and its edges too.
TEST(RaycastRow, AnswersEveryProbeAsTheWorldRaycastDoes) {
    PhysicsTestScene t;
    GameObject* road = t.Road(40, 6, 0.5f, [](float z) { return 0.3f * std::sin(z * 0.7f); });
    road->transform().SetPosition({0.25f, 0.1f, 0});
    road->transform().SetRotation(Euler({3, 10, 2}));
    t.Sphere("Ball", {0.5f, 0.8f, 6}, 0.5f);
    t.Box("Pole", {-1.5f, 0.5f, 12}, {0.4f, 1, 0.4f});
    t.Box("Gate", {1, 0.5f, 12}, {2, 1, 0.5f}, /*trigger=*/true);
    GameObject* block = t.Box("Block", {2, 0.5f, 18}, {1, 1, 1});
    block->AddComponent<RigidBody>()->SetKinematic(true);
    t.Steps(1);
    PhysicsWorld& world = PhysicsWorld::Get();
    const Vec3 dir = Normalize(Vec3{0.02f, -1, 0.05f});
    const float length = 8;
    // One row moved along the road, as a scan does: nothing of the last row may linger.
    RaycastRow row(world, {}, {}, dir, length);
    for (float z : {-4.0f, 0.0f, 6.0f, 12.0f, 18.0f, 25.25f, 34.5f, 50.0f, 6.0f}) {
        Vec3 from{-5, 4, z}, to{5, 4, z};
        row.MoveTo(from, to);
        for (float x = -5; x <= 5 + 1e-3f; x += 0.25f)
            ExpectSameHit(world, row, from + (to - from) * ((x + 5) / 10), dir, length);
    }
    EXPECT_EQ(row.fallbacks(), 0);
}

// A ray a hair past the road's edge is within the triangle test's tolerance; whether it
// hits depends on the tree's boxes, which the row must apply as the tree does.
TEST(RaycastRow, ProbesAtTheRoadsEdgeGetTheTreesVerdict) {
    PhysicsTestScene t;
    t.Road(400, 6, 0.5f);
    t.Steps(1);
    PhysicsWorld& world = PhysicsWorld::Get();
    const Vec3 down{0, -1, 0};
    int hits = 0, probes = 0;
    for (float z : {0.1f, 37.3f, 120.55f, 250.0f, 391.9f}) {
        RaycastRow row(world, {-4, 4, z}, {4, 4, z}, down, 8);
        for (float edge : {-3.0f, 3.0f})
            for (int k = -12; k <= 12; ++k) {
                Vec3 origin{edge + float(k) * 2e-5f, 4, z};
                ExpectSameHit(world, row, origin, down, 8);
                RaycastHit hit;
                hits += row.Cast(origin, hit);
                ++probes;
            }
        EXPECT_EQ(row.fallbacks(), 0);
    }
    // Both sides of the edge were probed.
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, probes);
}

TEST(RaycastRow, RaysOffTheRowStillGetTheWorldsAnswer) {
    PhysicsTestScene t;
    t.Road(20, 6, 0.5f);
    t.Steps(1);
    PhysicsWorld& world = PhysicsWorld::Get();
    const Vec3 down{0, -1, 0};
    RaycastRow row(world, {-4, 3, 2}, {4, 3, 2}, down, 6);
    for (Vec3 origin :
         {Vec3{0, 3, 2}, Vec3{0, 3, 9}, Vec3{1, 3, -3}, Vec3{0, 5, 2}, Vec3{0, 30, 2}})
        ExpectSameHit(world, row, origin, down, 6);
    EXPECT_EQ(row.fallbacks(), 4);
    // The checks Raycast makes on its input hold too.
    RaycastHit hit;
    const float nan = std::nanf("");
    EXPECT_FALSE(row.Cast({nan, 3, 2}, hit));
    RaycastRow nowhere(world, {-4, 3, 2}, {4, 3, 2}, {0, 0, 0}, 6);
    EXPECT_FALSE(nowhere.Cast({0, 3, 2}, hit));
}

}  // namespace
}  // namespace physics_test
