/*
 * Checks how bodies answer forces, gravity, contacts and bad input by stepping a real world and
 * comparing the outcome with values worked out by hand. Tests build a fresh PhysicsTestScene, set
 * up components, call Steps at its default 0.02 s, then read the body or its transform. Tests of a
 * single push switch gravity off after the scene exists, because the scene's constructor sets it.
 * Exact comparisons mark what must not change at all; tolerances cover integration and contact
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/physics/ConstantForce.h"
#include "platform/physics/PhysicsTestScene.h"

namespace physics_test {
namespace {

TEST(RigidBody, SphereDroppedOnBoxComesToRestOnItAndSleeps) {
    PhysicsTestScene t;
    // Centre at -0.5 and height 1 put the floor's top at y = 0, so a ball of radius 0.5 rests with
    // its centre at 0.5.
    t.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* ball = t.Sphere("Ball", {0, 3, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    // Four seconds; the free fall of 2.5 units takes only about 0.7 s, the rest is for settling.
    t.Steps(200);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->transform().position().x, 0.0f, 1e-3f);
    EXPECT_LT(Length(rb->velocity()), 0.05f);
    t.Steps(150);
    EXPECT_TRUE(rb->IsSleeping());
    // The floor has no body, so the ball is the only one to count.
    EXPECT_EQ(PhysicsWorld::Get().SleepingBodyCount(), 1);
}

TEST(RigidBody, TheBodyMarkedNeverSleepStaysAwake) {
    PhysicsTestScene t;
    t.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* rb = t.Sphere("Player", {0, 0.5f, 0}, 0.5f)->GetComponent<RigidBody>();
    rb->neverSleep = true;
    // Longer than the 350 steps after which the ball of the test above must be asleep.
    t.Steps(400);
    EXPECT_FALSE(rb->IsSleeping());
    // The flag must win over an explicit request too, not just over falling asleep by itself.
    rb->Sleep();
    EXPECT_FALSE(rb->IsSleeping());
}

// A push of 10 as a velocity change gives 10 at either mass; as an impulse it is divided by the
// mass, so mass 10 gives 1.
TEST(RigidBody, VelocityChangeIgnoresMassWhereImpulseDoesNot) {
    struct Case {
        ForceMode mode;
        float mass;
        float expected;
    };
    for (Case c : {Case{ForceMode::VelocityChange, 1, 10}, Case{ForceMode::VelocityChange, 10, 10},
                   Case{ForceMode::Impulse, 1, 10}, Case{ForceMode::Impulse, 10, 1}}) {
        PhysicsTestScene t;
        PhysicsWorld::Get().SetGravity({});
        auto* rb = t.Sphere("Ball", {}, 0.5f, c.mass)->GetComponent<RigidBody>();
        rb->AddForce({10, 0, 0}, c.mode);
        // Both act at once, before any step.
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << "mass " << c.mass;
        // The step must not apply the same push a second time.
        t.Steps(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f);
    }
}

TEST(RigidBody, ForceDependsOnMassAndAccelerationDoesNot) {
    for (float mass : {1.0f, 4.0f}) {
        PhysicsTestScene t;
        PhysicsWorld::Get().SetGravity({});
        auto* rb = t.Sphere("Ball", {}, 0.5f, mass)->GetComponent<RigidBody>();
        // Ten units away along z while both move along x, so the two balls never touch.
        auto* other = t.Sphere("Other", {0, 0, 10}, 0.5f, mass)->GetComponent<RigidBody>();
        for (int i = 0; i < 50; ++i) {  // one second
            // A force lasts for one step, so it is added anew before each. Over 50 * 0.02 = 1 s a
            // force of 4 brings mass 4 to a speed of 1, while an acceleration of 4 brings it to 4.
            rb->AddForce({4, 0, 0}, ForceMode::Force);
            other->AddForce({4, 0, 0}, ForceMode::Acceleration);
            t.Steps(1);
        }
        EXPECT_NEAR(rb->velocity().x, 4 / mass, 1e-3f);
        EXPECT_NEAR(other->velocity().x, 4.0f, 1e-3f);
    }
}

TEST(RigidBody, ExplosionPushesNearBodiesMoreThanFarOnesAndNoneBeyondTheRadius) {
    PhysicsTestScene t;
    PhysicsWorld::Get().SetGravity({});
    Vec3 centre{0, 0, 0};
    std::vector<RigidBody*> bodies;
    // With a radius of 10, the ball at 9.5 is just inside; the one at 12 is outside even with its
    // nearest point, 11.75.
    for (float x : {2.0f, 6.0f, 9.5f, 12.0f})
        bodies.push_back(
            t.Sphere("B" + std::to_string(int(x)), {x, 0, 0}, 0.25f)->GetComponent<RigidBody>());
    for (auto* rb : bodies) rb->AddExplosionForce(100, centre, 10);
    t.Steps(1);
    float v2 = bodies[0]->velocity().x, v6 = bodies[1]->velocity().x, v9 = bodies[2]->velocity().x;
    EXPECT_GT(v2, v6);
    EXPECT_GT(v6, v9);
    EXPECT_GT(v9, 0);
    EXPECT_EQ(Length(bodies[3]->velocity()), 0);
    // Linear fall-off applied as a force over one 0.02 s step on mass 1.
    EXPECT_NEAR(v2, 100 * (1 - 2 / 10.0f) * 0.02f, 1e-4f);
}

TEST(RigidBody, KinematicToDynamicSwitchKeepsTheBodyWhereItWas) {
    PhysicsTestScene t;
    GameObject* g = t.Sphere("Tile", {3, 4, 5}, 0.5f);
    auto* rb = g->GetComponent<RigidBody>();
    rb->SetKinematic(true);
    t.Steps(20);
    EXPECT_EQ(g->transform().position(), (Vec3{3, 4, 5}));
    g->transform().SetPosition({1, 2, 3});  // moved by game code while kinematic
    t.Steps(1);
    rb->SetKinematic(false);
    // Read before any further step, so the switch itself must leave the body at the moved place.
    EXPECT_EQ(rb->position(), (Vec3{1, 2, 3}));
    // The jump of about 3.5 units must not turn into speed; over one step it would be some 173
    // units/s.
    EXPECT_EQ(Length(rb->velocity()), 0);
    t.Steps(1);
    Vec3 p = g->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    // Velocity is updated before position: the first step gives -0.1962 units/s and at once moves
    // the ball by -0.0039. Moving first would leave y at 2.
    EXPECT_NEAR(p.y, 2 - 9.81f * 0.02f * 0.02f, 1e-4f);  // and now it falls
}

TEST(RigidBody, GravityIsSettableAtRunTime) {
    PhysicsTestScene t;
    auto* rb = t.Sphere("Ball", {}, 0.5f, 3)->GetComponent<RigidBody>();
    PhysicsWorld::Get().SetGravity({0, -39.81f, 0});
    t.Steps(1);
    EXPECT_NEAR(rb->velocity().y, -39.81f * 0.02f, 1e-4f);
    rb->mass = 7;  // mass changes must not change the fall
    PhysicsWorld::Get().SetGravity({0, -39.91f, 0});
    t.Steps(1);
    EXPECT_NEAR(rb->velocity().y, -(39.81f + 39.91f) * 0.02f, 1e-3f);
    rb->useGravity = false;
    t.Steps(1);
    // Switching gravity off stops further gain but keeps the speed already reached.
    EXPECT_NEAR(rb->velocity().y, -(39.81f + 39.91f) * 0.02f, 1e-3f);
}

TEST(RigidBody, ConstantForceAddsItsForceEveryStep) {
    PhysicsTestScene t;
    GameObject* g = t.Sphere("Ball", {}, 0.5f, 2);
    auto* cf = g->AddComponent<ConstantForce>();
    // On mass 2 the upward part cancels gravity, and 4 / 2 = 2 units/s² along z gives a speed of 2
    // after 50 steps.
    cf->force = {0, 9.81f * 2, 4};  // holds the ball up and pushes it along z
    t.Steps(50);
    auto* rb = g->GetComponent<RigidBody>();
    EXPECT_NEAR(rb->velocity().y, 0, 1e-3f);
    EXPECT_NEAR(rb->velocity().z, 2, 1e-3f);
    cf->SetEnabled(false);
    t.Steps(1);
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.02f, 1e-3f);
}

TEST(RigidBody, ColliderOnAChildIsPartOfTheBodyAbove) {
    PhysicsTestScene t;
    t.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* root = t.scene.CreateObject("Wall");
    root->transform().SetPosition({0, 3, 0});
    auto* rb = root->AddComponent<RigidBody>();
    GameObject* part = root->CreateChild("Part");
    // The sphere starts at y = 2 in the world, one unit below the body's origin.
    part->transform().SetLocalPosition({0, -1, 0});
    part->AddComponent<SphereCollider>()->radius = 0.5f;
    EXPECT_EQ(part->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
    t.Steps(150);
    // The child's sphere rests on the floor; the body's origin is one unit above it.
    EXPECT_NEAR(part->transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(root->transform().position().y, 1.5f, 0.03f);
    // Without the body the collider is static and stays.
    rb->SetEnabled(false);
    // The link must be gone as soon as the body is disabled, without a step in between.
    EXPECT_EQ(part->GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    Vec3 before = part->transform().position();
    t.Steps(20);
    EXPECT_EQ(part->transform().position(), before);
}

TEST(RigidBody, BadInputIsLoggedWithTheObjectNameAndContained) {
    PhysicsTestScene t;
    t.Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* road = t.scene.CreateObject("EmptyRoad");
    road->AddComponent<MeshCollider>()->SetMesh(std::make_shared<MeshData>());
    t.Steps(1);
    EXPECT_TRUE(t.ErrorMentions("EmptyRoad"));

    GameObject* heavy = t.Sphere("Weightless", {5, 2, 0}, 0.5f, 1);
    // Set afterwards, because the builder would add no body at all for mass 0.
    heavy->GetComponent<RigidBody>()->mass = 0;
    GameObject* ball = t.Sphere("Ball", {0, 0.5f, 0}, 0.5f);
    auto* rb = ball->GetComponent<RigidBody>();
    float nan = std::numeric_limits<float>::quiet_NaN();
    rb->AddForce({nan, 0, 0});
    rb->SetVelocity({0, nan, 0});
    // This mode ignores mass, yet it must not move the body either.
    heavy->GetComponent<RigidBody>()->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    t.Steps(10);
    EXPECT_TRUE(t.ErrorMentions("Weightless"));
    EXPECT_TRUE(t.ErrorMentions("Ball"));
    EXPECT_EQ(heavy->transform().position(), (Vec3{5, 2, 0}));  // left static
    EXPECT_TRUE(IsFinite(ball->transform().position()));
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);

    // A NaN teleport is ignored; the other bodies go on.
    ball->transform().SetPosition({nan, 0, 0});
    t.Steps(1);
    EXPECT_TRUE(IsFinite(rb->position()));
}

TEST(RigidBody, SameInputsGiveTheSameTrajectories) {
    // Each call builds and tears down its own scene, so both runs start from a reset world.
    auto run = [] {
        PhysicsTestScene t;
        t.Road(60, 8, 0.5f);
        std::vector<RigidBody*> balls;
        for (int i = 0; i < 12; ++i) {
            auto* rb = t.Sphere("B" + std::to_string(i),
                                {float(i % 4) - 1.5f, 1.0f + i * 0.7f, float(i)}, 0.4f)
                           ->GetComponent<RigidBody>();
            rb->SetVelocity({0.3f * float(i % 3), 0, 2});
            balls.push_back(rb);
        }
        std::vector<float> out;
        for (int s = 0; s < 150; ++s) {
            balls[0]->AddForce({1, 0, 3}, ForceMode::Acceleration);
            t.Steps(1);
            for (auto* rb : balls) {
                Vec3 p = rb->position();
                out.insert(out.end(), {p.x, p.y, p.z});
            }
        }
        return out;
    };
    std::vector<float> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compared without tolerance, over 12 balls * 150 steps * 3 coordinates = 5400 values. A NaN
    // would fail as well, since it is not equal to itself.
    EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace physics_test
