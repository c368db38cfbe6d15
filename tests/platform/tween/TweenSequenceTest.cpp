/*
 * Steps sequences of tweens through time in frames of fixed length and compares positions,
 * callback traces and error counts with worked-out values. The list of running tweens is static
 * and outlives a test, so the fixture empties it before and after. Step passes one length as both
 * game time and real time, and X reads the target's world x.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/tween/TweenSequence.h"
#include "platform/tween/Tweens.h"

using platform::Ease;
using platform::GameObject;
using platform::LoopType;
using platform::Tweens;

namespace {

class TweenSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tweens::KillAll();
        // This stops the echo but not the counting, which the refusal test relies on through
        // Log::Count.
        platform::Log::SetEcho(false);
    }
    void TearDown() override {
        Tweens::KillAll();
        platform::Log::SetEcho(true);
    }
    float X() const { return obj->transform().position().x; }
    void Step(float dt) { Tweens::Update(dt, dt); }
    // Held by pointer so that a test can destroy the target while its tween is still running.
    std::unique_ptr<GameObject> obj = std::make_unique<GameObject>("Target");
};

TEST_F(TweenSequenceTest, AppendJoinIntervalAndCallbacksFollowTheTimeline) {
    std::string trace;
    float alpha = 0;
    auto seq = Tweens::NewSequence();
    // Join starts together with the move before it, so the timeline is: first move 0 to 1 s, value
    // 0 to 0.5 s, second move 1 to 2 s, pause 2 to 2.5 s, then the callback.
    seq.Append(Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear))
        .Join(Tweens::Value(0, 1, 0.5f, [&](float v) { alpha = v; }).SetEase(Ease::Linear))
        .Append(Tweens::Move(obj.get(), {20, 0, 0}, 1.0f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([&] { trace += "cb;"; })
        .OnComplete([&] { trace += "done;"; });
    // Tweens handed to a sequence are no longer counted by themselves.
    EXPECT_EQ(Tweens::ActiveCount(), 1);

    Step(0.25f);
    EXPECT_EQ(X(), 2.5f);
    EXPECT_EQ(alpha, 0.5f);
    Step(0.25f);
    EXPECT_EQ(alpha, 1.0f);
    Step(1.0f);  // the second move continues from where the first ended
    EXPECT_EQ(X(), 15.0f);
    Step(0.5f);
    EXPECT_EQ(X(), 20.0f);
    EXPECT_EQ(trace, "");
    Step(0.5f);
    EXPECT_EQ(trace, "cb;done;");
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenSequenceTest, YoyoSequencePlaysBackToTheStart) {
    auto seq = Tweens::NewSequence();
    seq.Append(Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear))
        .Append(Tweens::Move(obj.get(), {20, 0, 0}, 1.0f).SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Yoyo);
    // Forward through both moves gives 10 and 20, then the second loop runs them in reverse order,
    // back to 10 and 0.
    const float expected[] = {10, 20, 10, 0};
    for (float x : expected) {
        Step(1.0f);
        EXPECT_EQ(X(), x);
    }
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenSequenceTest, KillingTheSequenceStopsItsTweensAndCompleteJumpsToTheEnd) {
    int inner = 0;
    auto a = Tweens::NewSequence();
    auto move = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).OnComplete([&] { ++inner; });
    a.Append(move);
    Step(0.5f);
    a.Kill();
    float x = X();
    Step(1.0f);
    EXPECT_EQ(X(), x);
    EXPECT_FALSE(move.IsActive());

    auto b = Tweens::NewSequence();
    b.Append(Tweens::Move(obj.get(), {30, 0, 0}, 1.0f).OnComplete([&] { ++inner; }));
    // No update has run yet, so the jump to 30 and the inner completion both come from Kill
    // itself.
    b.Kill(true);
    EXPECT_EQ(X(), 30);
    EXPECT_EQ(inner, 1);
}

TEST_F(TweenSequenceTest, RefusesTweensItCannotPlace) {
    auto running = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    auto endless = Tweens::Move(obj.get(), {10, 0, 0}, 1.0f).SetLoops(-1);
    Step(0.5f);
    int errors = platform::Log::Count(platform::LogType::Error);
    auto seq = Tweens::NewSequence();
    // One is already half played, one has no end to place a successor after, and one is an empty
    // handle: three errors.
    seq.Append(running).Append(endless).Append(platform::TweenHandle());
    EXPECT_EQ(platform::Log::Count(platform::LogType::Error), errors + 3);
    // Refused tweens keep running on their own.
    EXPECT_TRUE(running.IsActive());
    Step(0.5f);
    EXPECT_FALSE(running.IsActive());

    auto started = Tweens::NewSequence();
    started.Append(Tweens::Move(obj.get(), {1, 0, 0}, 1.0f));
    Step(0.25f);
    auto late = Tweens::Move(obj.get(), {2, 0, 0}, 1.0f);
    // The sequence has already been stepped, so it takes no more tweens.
    started.Append(late);
    EXPECT_EQ(platform::Log::Count(platform::LogType::Error), errors + 4);
    EXPECT_TRUE(late.IsActive());
}

TEST_F(TweenSequenceTest, DeadTargetInsideASequenceDoesNotStopTheRest) {
    GameObject other("Other");
    bool done = false;
    auto seq = Tweens::NewSequence();
    seq.Append(Tweens::Move(obj.get(), {10, 0, 0}, 1.0f))
        .Append(Tweens::Move(&other, {5, 0, 0}, 1.0f).SetEase(Ease::Linear))
        .OnComplete([&] { done = true; });
    Step(0.5f);
    obj.reset();
    // The lost target's slot still takes its full second: at 1.5 s the second move is half done,
    // at 2.5.
    Step(1.0f);
    EXPECT_EQ(other.transform().position().x, 2.5f);
    Step(0.5f);
    EXPECT_TRUE(done);
}

}  // namespace
