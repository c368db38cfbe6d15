/*
 * Checks that a run's clock, tweens, sequences and physics world belong to the current RunContext,
 * and that the static calls such as Time::time() and PhysicsWorld::Get() follow whichever context
 * is current. Leftovers dirties all of these in the context it is built under, and ExpectFresh
 * then tells whether a new or reset context shows none of it. The last test runs one frame of a
 * FrameLoop to see which of them the chosen hooks step.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/FrameLoop.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/run/FrameHooks.h"
#include "platform/run/RunContext.h"
#include "platform/sequence/CoSequence.h"
#include "platform/sequence/Sequences.h"
#include "platform/tween/Tweens.h"

using namespace platform;

namespace {

// Never ends by itself: it counts once when started and once per step. It keeps a reference to the
// counter, which must outlive the sequence.
CoSequence Count(int& steps) {
    for (;;) {
        ++steps;
        co_yield nullptr;
    }
}

// What a run leaves behind: a clock that ran, a tween, a sequence and a falling body.
struct Leftovers {
    Scene scene;
    int steps = 0;
    float value = 0;
    TweenHandle tween;
    SequenceHandle sequence;
    Leftovers() {
        Scene::SetCurrent(&scene);
        Time::BeginFrame(0.5f);
        Time::setTimeScale(2);
        // The callback holds this, so a Leftovers must stay at one address while its tween can
        // still be stepped.
        tween = Tweens::Value(0, 1, 10, [this](float v) { value = v; });
        sequence = Sequences::Start(Count(steps));
        GameObject* g = scene.CreateObject("Ball");
        g->AddComponent<SphereCollider>()->radius = 0.5f;
        g->AddComponent<RigidBody>()->mass = 1;
        PhysicsWorld::Get().SetGravity({0, -30, 0});
    }
    // Only the scene is undone here. The clock, tween, sequence and gravity stay with the context
    // until it is reset or destroyed.
    ~Leftovers() {
        scene.Clear();
        Scene::SetCurrent(nullptr);
    }
};

// Reads through the static calls, so it judges the context that is current at the moment of the
// call.
void ExpectFresh() {
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::time(), 0);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_EQ(Sequences::Runner().activeCount(), 0);
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 0);
    EXPECT_EQ(PhysicsWorld::Get().gravity().y, RunContext::kDefaultGravity.y);
}

TEST(RunContext, AFreshContextHidesTheOneBeforeAndGivesItBackWhenItGoes) {
    RunContext outer;
    auto before = std::make_unique<Leftovers>();
    const int frames = Time::frameCount();
    {
        RunContext inner;
        EXPECT_TRUE(inner.current());
        EXPECT_EQ(&PhysicsWorld::Get(), &inner.physics());
        EXPECT_EQ(&Sequences::Runner(), &inner.sequences());
        EXPECT_EQ(&Time::state(), &inner.time());
        ExpectFresh();
        Sequences::Step();
        EXPECT_EQ(before->steps, 1);  // started on the outer runner: stepped there only
    }
    EXPECT_TRUE(outer.current());
    EXPECT_EQ(Time::frameCount(), frames);
    EXPECT_EQ(Time::timeScale(), 2);
    EXPECT_EQ(Tweens::ActiveCount(), 1);
    EXPECT_TRUE(before->sequence.running());
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 1);
    EXPECT_EQ(PhysicsWorld::Get().gravity().y, -30);
    // Goes while the outer context is still current, since that context's world holds the ball's
    // body.
    before.reset();
}

TEST(RunContext, ResetStopsWhatRanAndKeepsTheTargetFrameRate) {
    RunContext context;
    Time::setTargetFrameRate(60);
    // Declared after the context and so destroyed before it, which lets the scene clear while its
    // context still exists.
    Leftovers left;
    context.Reset();
    ExpectFresh();
    EXPECT_FALSE(left.tween.IsActive());
    EXPECT_FALSE(left.sequence.running());
    EXPECT_EQ(Time::targetFrameRate(), 60);
}

// Contexts need not go in reverse order. Destroying the older one leaves the newer current, and
// when that goes too, the process context must take over, not the one already destroyed.
TEST(RunContext, DestroyedOutOfOrderTheNewerFallsBackPastIt) {
    auto a = std::make_unique<RunContext>();
    auto b = std::make_unique<RunContext>();
    a.reset();
    EXPECT_TRUE(b->current());
    b.reset();
    EXPECT_EQ(&RunContext::Current(), &RunContext::Process());
    EXPECT_EQ(&PhysicsWorld::Get(), &RunContext::Process().physics());
}

TEST(RunContext, TheProcessContextIsCurrentWhenNoneIsMade) {
    EXPECT_EQ(&RunContext::Current(), &RunContext::Process());
    EXPECT_EQ(&PhysicsWorld::Get(), &RunContext::Process().physics());
    EXPECT_EQ(&Time::state(), &RunContext::Process().time());
}

// The standard hooks step the current context's world, sequences and tweens, each only
// when asked for.
TEST(FrameHooks, InstallTheChosenHooks) {
    struct Case {
        unsigned hooks;
        bool physics, sequences, tweens;
    } cases[] = {
        {FrameHooks::kAll, true, true, true},
        {FrameHooks::kPhysics | FrameHooks::kTweens, true, false, true},
        {FrameHooks::kSequences, false, true, false},
    };
    for (const Case& c : cases) {
        RunContext context;
        Leftovers left;
        FrameLoop loop(left.scene);
        FrameHooks::Install(loop, c.hooks);
        GameObject* ball = left.scene.Find("Ball");
        ASSERT_TRUE(ball);
        // Starting the sequence has already counted one step, so the frame's effect is measured
        // from here and not from zero.
        const int stepsBefore = left.steps;
        loop.RunFrame(0.1f);
        // The ball is never placed, so it starts at height 0 and a single physics step under the
        // downward gravity takes it below.
        EXPECT_EQ(ball->transform().position().y < 0, c.physics) << c.hooks;
        EXPECT_EQ(left.steps > stepsBefore, c.sequences) << c.hooks;
        EXPECT_EQ(left.value > 0, c.tweens) << c.hooks;
    }
}

}  // namespace
