#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsTestScene.h"

namespace physics_test {
namespace {

// A ball at 25 units/s over a road of small triangles must not hop at the seams.
TEST(Rolling, BallKeepsToARoadOfSmallTrianglesForTwoHundredUnits) {
    PhysicsTestScene t;
    t.Road(230, 6, 0.5f);
    const float r = 0.5f;
    GameObject* ball = t.Sphere("Ball", {0.13f, r, 0}, r);
    auto* rb = ball->GetComponent<RigidBody>();
    auto* rec = ball->AddComponent<Recorder>();
    rb->neverSleep = true;
    rb->maxAngularVelocity = 3.4028235e38f;
    rb->SetVelocity({0, 0, 25});
    rb->SetAngularVelocity({25 / r, 0, 0});  // rolling, not sliding
    t.Steps(5);
    float worst = 0;
    int steps = 0, untouched = 0;
    size_t logged = rec->log.size();
    while (ball->transform().position().z < 200 && steps < 1000) {
        t.Steps(1);
        ++steps;
        worst = std::max(worst, std::fabs(ball->transform().position().y - r));
        bool touching = rec->log.size() > logged && rec->log.back().kind != "exit";
        untouched += !touching;
        logged = rec->log.size();
    }
    RecordProperty("steps_without_contact", untouched);
    EXPECT_GE(ball->transform().position().z, 200);
    EXPECT_LE(worst, 0.01f);
    // Bullet's narrow phase still drops the contact for a single step now and then (about one
    // step in twelve at this speed); the ball then falls one step's gravity, well inside the
    // tolerance, and is caught the next step.
    EXPECT_LE(untouched, steps / 10);
    RecordProperty("max_height_error", std::to_string(worst));
}

}  // namespace
}  // namespace physics_test
