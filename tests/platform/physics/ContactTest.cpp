/*
 * Checks which collision and trigger callbacks reach an object's components, in what order, and
 * when they must stop, along with raycasts and a large crowd of contacts. Each test builds its own
 * PhysicsTestScene, places boxes and spheres, and advances the world with Steps. Components on the
 * objects log what they receive, and the logs are then compared with the geometry. A collision is
 * reported to both objects, so several tests read both sides.
 */
#include <gtest/gtest.h>

#include "platform/physics/PhysicsTestScene.h"

namespace physics_test {
namespace {

TEST(Contacts, TouchingPairGetsEnterThenStayEveryStepThenExitOnBothSides) {
    PhysicsTestScene t;
    GameObject* floor = t.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    // The ball's lowest point is at 1.5 - 0.5 = 1 and the floor's top at 0, so it falls one unit.
    GameObject* ball = t.Sphere("Ball", {0, 1.5f, 0}, 0.5f);
    auto* fr = floor->AddComponent<Recorder>();
    auto* br = ball->AddComponent<Recorder>();
    auto* rb = ball->GetComponent<RigidBody>();
    // A sleeping body could stop reporting, and the count of one stay per step needs the contact
    // to stay live.
    rb->neverSleep = true;
    t.Steps(60);
    ASSERT_FALSE(br->log.empty());
    EXPECT_EQ(br->log[0].kind, "enter");
    EXPECT_EQ(br->log[0].other, "Floor");
    // Falling 1 unit: about 4.4 units/s downwards; the floor is seen coming up.
    EXPECT_NEAR(br->log[0].relativeVelocity.y, 4.43f, 0.3f);
    // The normal points towards the object that receives the callback: up for the ball, down for
    // the floor.
    EXPECT_NEAR(br->log[0].normal.y, 1, 1e-3f);
    EXPECT_GE(br->log[0].contacts, 1u);
    EXPECT_EQ(fr->log[0].kind, "enter");
    EXPECT_EQ(fr->log[0].other, "Ball");
    EXPECT_NEAR(fr->log[0].normal.y, -1, 1e-3f);
    size_t steps = br->log.size();
    t.Steps(10);
    EXPECT_EQ(br->log.size(), steps + 10);  // one stay per step
    EXPECT_EQ(br->Count("enter"), 1);
    for (size_t i = 1; i < br->log.size(); ++i) EXPECT_EQ(br->log[i].kind, "stay");

    // Lifting the ball clear by hand ends the contact, and the next step has to report it.
    ball->transform().SetPosition({0, 5, 0});
    t.Steps(1);
    EXPECT_EQ(br->log.back().kind, "exit");
    EXPECT_EQ(fr->log.back().kind, "exit");
    EXPECT_EQ(br->Count("exit"), 1);
    EXPECT_EQ(fr->log.size(), br->log.size());
}

TEST(Contacts, TriggerEnterFiresOncePerEntry) {
    PhysicsTestScene t;
    // Without gravity the ball flies straight along z at a constant 10 units/s.
    PhysicsWorld::Get().SetGravity({});
    // The gate spans z 9.5 to 10.5, so the ball overlaps it while its centre goes from 9 to 11.
    // That takes several steps of 0.2 units, yet gives one enter.
    GameObject* gate = t.Box("Gate", {0, 0, 10}, {4, 4, 1}, true);
    auto* gr = gate->AddComponent<Recorder>();
    GameObject* ball = t.Sphere("Ball", {0, 0, 0}, 0.5f);
    auto* br = ball->AddComponent<Recorder>();
    auto* rb = ball->GetComponent<RigidBody>();
    rb->neverSleep = true;
    rb->SetVelocity({0, 0, 10});
    t.Steps(200);  // 40 units: through the gate once
    EXPECT_EQ(br->Count("tenter"), 1);
    EXPECT_EQ(br->Count("texit"), 1);
    EXPECT_EQ(gr->Count("tenter"), 1);
    EXPECT_EQ(br->Count("enter"), 0);  // a trigger never pushes
    EXPECT_NEAR(rb->velocity().z, 10, 1e-4f);
    // Only the position is reset. The ball keeps its velocity and flies through a second time.
    ball->transform().SetPosition({0, 0, 0});
    t.Steps(200);
    EXPECT_EQ(br->Count("tenter"), 2);
    EXPECT_EQ(gr->Count("texit"), 2);
}

// Switches the other side's collider off on the first contact.
struct DisableOther : ComponentT<DisableOther> {
    static constexpr const char* kTypeName = "DisableOther";
    int calls = 0;
    void OnCollisionEnter(const Collision& c) override {
        ++calls;
        c.collider->SetEnabled(false);
    }
    // Stays are counted too, so a total of one also shows that no stay followed the enter.
    void OnCollisionStay(const Collision&) override { ++calls; }
};

TEST(Contacts, ColliderDisabledInACallbackGetsNoFurtherEvents) {
    PhysicsTestScene t;
    // Registered before the ball, so the floor's side of each pair is called first.
    GameObject* left = t.Box("Left", {-0.45f, -0.5f, 0}, {1, 1, 4});
    // The boxes meet at x = 0.05. The ball comes down at x = 0, where its surface above the seam
    // is only about 0.0025 higher than its lowest point, so it reaches both in one step.
    GameObject* right = t.Box("Right", {0.55f, -0.5f, 0}, {1, 1, 4});
    auto* killer = left->AddComponent<DisableOther>();
    auto* rightRec = right->AddComponent<Recorder>();
    GameObject* ball = t.Sphere("Ball", {0, 1, 0}, 0.5f);
    auto* rec = ball->AddComponent<Recorder>();
    t.Steps(60);
    EXPECT_EQ(killer->calls, 1);
    // The ball touched both boxes in the same step; after Left switched it off it got
    // nothing from Left nor from Right, then or later, and fell through.
    EXPECT_TRUE(rec->log.empty());
    EXPECT_TRUE(rightRec->log.empty());
    EXPECT_LT(ball->transform().position().y, -1.0f);
}

TEST(Contacts, DestroyedOrDeactivatedObjectsGetNoCallbacks) {
    PhysicsTestScene t;
    t.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    // Both balls start resting on the floor, so contacts begin without a fall.
    GameObject* a = t.Sphere("A", {-2, 0.5f, 0}, 0.5f);
    GameObject* b = t.Sphere("B", {2, 0.5f, 0}, 0.5f);
    auto* ra = a->AddComponent<Recorder>();
    auto* rb = b->AddComponent<Recorder>();
    t.Steps(2);
    ASSERT_EQ(ra->Count("enter"), 1);
    size_t na = ra->log.size(), nb = rb->log.size();
    t.scene.Destroy(a);  // freed at the end of the frame
    b->SetActive(false);
    t.Steps(3);
    // Read before FlushDestroyed, because A's recorder is freed with its object there.
    EXPECT_EQ(ra->log.size(), na);
    EXPECT_EQ(rb->log.size(), nb);
    t.scene.FlushDestroyed();
    t.Steps(3);
    b->SetActive(true);
    t.Steps(1);
    EXPECT_EQ(rb->log[nb].kind, "enter");  // a fresh contact after coming back
    // Only B and the floor are left. A's pair must have gone with it.
    EXPECT_EQ(PhysicsWorld::Get().ContactPairCount(), 1);
}

struct Named : ComponentT<Named> {
    static constexpr const char* kTypeName = "Named";
    // Not owned, and it must be set before the first step, since the callback writes through it
    // unchecked.
    std::vector<std::string>* out = nullptr;
    void OnCollisionEnter(const Collision& c) override {
        out->push_back(gameObject()->name + ">" + c.gameObject->name);
    }
};

TEST(Contacts, EventsComeInTheOrderTheCollidersJoined) {
    // Declared before the scene so that it outlives the components pointing to it.
    std::vector<std::string> order;
    PhysicsTestScene t;
    t.Box("Floor", {0, -0.5f, 0}, {20, 1, 20})->AddComponent<Named>()->out = &order;
    // Counting down makes the order of creation differ from the order of the names, so sorting by
    // name would fail.
    for (int i = 3; i >= 1; --i)
        t.Sphere("S" + std::to_string(i), {float(i) * 3, 0.5f, 0}, 0.5f)
            ->AddComponent<Named>()
            ->out = &order;
    t.Steps(1);
    std::vector<std::string> expected = {"Floor>S3", "S3>Floor", "Floor>S2",
                                         "S2>Floor", "Floor>S1", "S1>Floor"};
    EXPECT_EQ(order, expected);
}

TEST(Contacts, RaycastHitsTheNearestSolidColliderAndSkipsTriggers) {
    PhysicsTestScene t;
    t.Box("Trigger", {0, 0, 5}, {4, 4, 1}, true);
    t.Box("Wall", {0, 0, 10}, {4, 4, 1});
    t.Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(PhysicsWorld::Get().Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.collider->gameObject()->name, "Wall");
    // The wall's near face is at 10 - 0.5 = 9.5.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    // A reach of 5 passes the trigger's face at 4.5 but stops short of the wall, so a miss is
    // right.
    EXPECT_FALSE(PhysicsWorld::Get().Raycast({0, 0, 0}, {0, 0, 1}, 5, hit));
}

// More touching pairs than the world keeps ready-made contact records for: every ball
// still lands on the floor and reports its contact.
TEST(Contacts, MorePairsThanTheContactPoolStillCollide) {
    PhysicsTestScene t;
    t.Box("Floor", {0, -0.5f, 0}, {80, 1, 80});
    std::vector<Recorder*> balls;
    // Rows of 36 balls, 2 units apart with a diameter of 1, so they touch the floor but not each
    // other.
    for (int i = 0; i < 1300; ++i) {
        GameObject* b = t.Sphere("B" + std::to_string(i),
                                 {float(i % 36) * 2 - 35, 0.6f, float(i / 36) * 2 - 35}, 0.5f);
        balls.push_back(b->AddComponent<Recorder>());
    }
    // The gap of 0.1 takes about 0.14 s to fall, and 15 steps of 0.02 s give 0.3 s.
    t.Steps(15);
    int landed = 0, touched = 0;
    for (Recorder* r : balls) {
        // A resting ball has its centre near 0.5. One that fell through would be at about 0.16 by
        // now.
        landed += r->gameObject()->transform().position().y > 0.4f;
        touched += r->Count("enter") == 1;
    }
    EXPECT_EQ(landed, 1300);
    EXPECT_EQ(touched, 1300);
    EXPECT_TRUE(t.errors.empty());
}

}  // namespace
}  // namespace physics_test
