#include <gtest/gtest.h>

#include <cmath>

#include "GameTestFixture.h"
#include "game/Ball.h"

using namespace gametest;

namespace {

void Drag(GameTestFixture& f, float x, float y) {
    PointerEventData e;
    e.delta = {x, y};
    f.input->OnDrag(e);
}

// One physics step of the level with the given drag already published.
void Step(GameTestFixture& f) {
    f.manager->ManualFixedUpdate(0.02f, f.input);
    PhysicsWorld::Get().Step(0.02f);
}

// An airborne player with no gravity: only the ball's own push acts.
PlayerObj* FloatingPlayer(GameTestFixture& f) {
    f.Level();
    f.AddManager();
    PlayerObj* p = f.Player({0, 10, 0});
    f.Start();
    p->GetRigidbody()->useGravity = false;
    return p;
}

TEST(PlayerObjMotion, AcceleratesAtRestWithTheDefaults) {
    GameTestFixture f;
    PlayerObj* p = FloatingPlayer(f);
    f.input->ManualUpdate(1 / 60.0f);
    Step(f);
    // 20 x 0.1 x 0.8 = 1.6 units/s^2 over one step.
    EXPECT_NEAR(p->GetRigidbody()->velocity().z, 1.6f * 0.02f, 1e-4f);
    EXPECT_NEAR(p->GetRigidbody()->velocity().x, 0, 1e-6f);
}

TEST(PlayerObjMotion, SteeringDoesNotDependOnTheFrameRate) {
    // The same drag in one frame moves the ball the same however many physics steps the
    // frame holds.
    std::vector<float> moved;
    for (int stepsPerFrame : {1, 2, 4}) {
        GameTestFixture f;
        PlayerObj* p = FloatingPlayer(f);
        p->_speed = 0;
        Drag(f, 54, 0);  // 0.05 of the shorter side
        f.input->ManualUpdate(0.02f * stepsPerFrame);
        for (int i = 0; i < stepsPerFrame; ++i) Step(f);
        f.input->ManualUpdate(0.02f);
        for (int i = 0; i < 60; ++i) Step(f);
        moved.push_back(p->Position().x);
    }
    // forceSensitivity x drag x VelocityInputScale x step: 1 x 0.05 x 1.6 x 0.02.
    EXPECT_NEAR(moved[0], 0.0016f, 0.0016f * 0.03f);
    EXPECT_NEAR(moved[1], moved[0], moved[0] * 0.02f);
    EXPECT_NEAR(moved[2], moved[0], moved[0] * 0.02f);
}

TEST(PlayerObjMotion, DownwardDragBelowMinusOneBrakes) {
    GameTestFixture f;
    PlayerObj* p = FloatingPlayer(f);
    Drag(f, 0, -54);  // -0.05 x 30 = -1.5
    f.input->ManualUpdate(0.02f);
    Step(f);
    EXPECT_NEAR(p->GetRigidbody()->velocity().z, 1.6f * -0.5f * 0.02f, 1e-4f);
}

TEST(PlayerObjMotion, NoFrameYetGivesNoSteering) {
    GameTestFixture f;
    PlayerObj* p = FloatingPlayer(f);
    Drag(f, 100, 0);
    Step(f);  // the drag is not published: DeltaTime is still 0
    EXPECT_FLOAT_EQ(p->GetRigidbody()->velocity().x, 0);
}

TEST(BallSea, BuoyancyActsOnlyBelowTheSurface) {
    struct Case {
        float centreY;
        float expectedUp;
    };
    // Radius 0.5: bottom exactly at -3, then 0.2 under it (h 0.2, V = 0.05445, B = 9.81 V).
    for (Case c : {Case{-2.5f, 0.0f}, Case{-2.7f, 9.81f * 0.0544543f * 0.02f}}) {
        GameTestFixture f;
        f.Level();
        Numbes* b = f.Ball(2, {0, c.centreY, 0});
        b->GetRigidbody()->useGravity = false;
        b->GetRigidbody()->SetVelocity({1, 0, 0});
        b->ManualFixedUpdate(0.02f);
        PhysicsWorld::Get().Step(0.02f);
        EXPECT_NEAR(b->GetRigidbody()->velocity().y, c.expectedUp, 1e-4f) << c.centreY;
        // Water drag: -10 m v over the step.
        EXPECT_NEAR(b->GetRigidbody()->velocity().x, c.expectedUp > 0 ? 0.8f : 1.0f, 1e-4f);
    }
}

TEST(PlayerObjMotion, SpeedMultiplierTable) {
    struct Case {
        int n;
        const char* pattern;
        bool infinity;
        float expected;
    };
    const Case cases[] = {
        {1, "", false, 0.8f},          {10, "", false, 1.2411f},    {11, "", false, 2.6062f},
        {12, "", false, 2.8918f},      {15, "", false, 3.7150f},    {20, "", false, 4.6510f},
        {11, "Middle", true, 1.3031f}, {12, "Slow", true, 1.3604f}, {12, "Middle", true, 1.4459f},
        {12, "Fast", true, 1.4999f},   {15, "Slow", true, 1.6f},    {20, "Fast", true, 2.5825f},
    };
    GameTestFixture f;
    f.Level();
    PlayerObj* p = f.Player({0, 1, 0});
    for (const Case& c : cases) {
        Main::infinityMode = c.infinity;
        p->logNumber = c.n;
        p->SetSpeedPatern(c.pattern);
        EXPECT_NEAR(p->GetSpeedMultiplier(), c.expected, 1e-3f) << c.n << " " << c.pattern;
    }
}

TEST(PlayerObjStart, StartNumberFollowsThePowerGauge) {
    struct Case {
        int gauge;
        int logNumber;
        const char* visual;
    };
    for (Case c : {Case{0, 1, "2"}, Case{-3, 1, "2"}, Case{1, 2, "4"}, Case{11, 12, "4096"},
                   Case{12, 12, "4096"}}) {
        GameTestFixture f;
        f.SetGauge(c.gauge);
        f.Level();
        f.AddManager();
        f.Road();
        PlayerObj* p = f.Player({0, 1, 0}, true);
        f.Start();
        EXPECT_EQ(p->logNumber, c.logNumber) << c.gauge;
        f.Frames(10);
        ASSERT_NE(p->currentBall(), nullptr);
        EXPECT_EQ(p->currentBall()->name, c.visual) << c.gauge;
        EXPECT_TRUE(p->currentBall()->activeSelf());
        int active = 0;
        for (GameObject* b : p->balls()) active += b->activeSelf();
        EXPECT_EQ(active, 1) << c.gauge;
    }
}

}  // namespace
