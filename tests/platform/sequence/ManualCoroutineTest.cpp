/*
 * Steps a ManualCoroutine by hand and records in a string what ran in which step. The small
 * sequences at the top cover nesting, waiting, failing, and stopping or starting from inside a
 * step. A sequence handed to the constructor or to Start runs to its first pause at once, while
 * one given to SetNext waits for a MoveNext. MoveNext returns false once nothing is left to run.
 * Waits read the global Time, which the tests set themselves, so none of them sleeps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/sequence/CoRetVal.h"
#include "platform/sequence/ManualCoroutine.h"

using platform::CoSequence;
using platform::ManualCoroutine;
using Wait = platform::ManualCoroutine::Wait;

namespace {

class ManualCoroutineTest : public ::testing::Test {
protected:
    // Time is global, so every test starts from a reset clock with real time at 0. The log's echo
    // is off because one test causes an exception to be logged on purpose.
    void SetUp() override {
        platform::Time::Reset();
        platform::Time::SetRealtime(0);
        platform::Log::SetEcho(false);
    }
    void TearDown() override { platform::Log::SetEcho(true); }
    std::string trace;
};

// The text is taken by value because the body may run long after the call, when a caller's
// temporary would be gone. The output string is a reference and must outlive the run.
CoSequence CoAppend(std::string& out, std::string text) {
    out += text;
    co_return;
}

CoSequence CoInner(std::string& out) {
    out += "b";
    co_yield nullptr;
    out += "B";
}

CoSequence CoOuter(std::string& out, bool innerWaits) {
    out += "a";
    if (innerWaits)
        co_yield CoInner(out);
    else
        co_yield CoAppend(out, "b");
    out += "c";
    co_yield nullptr;
    out += "d";
}

// The nested sequence never pauses, so a, b and c are all written within the constructor and only
// d is left for the first MoveNext.
TEST_F(ManualCoroutineTest, NestedThatFinishesAtOnceContinuesInTheSameStep) {
    ManualCoroutine co(CoOuter(trace, false));
    EXPECT_EQ(trace, "abc");
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "abcd");
    EXPECT_TRUE(co.Idle());
}

TEST_F(ManualCoroutineTest, NestedRunsToItsEndBeforeTheParentGoesOn) {
    ManualCoroutine co(CoOuter(trace, true));
    EXPECT_EQ(trace, "ab");
    // The name is that of the innermost sequence, the one the next step will resume, and not that
    // of the parent waiting for it.
    EXPECT_EQ(co.ExecutingTypeName(), "CoInner");
    EXPECT_TRUE(co.MoveNext());
    EXPECT_EQ(trace, "abBc");
    EXPECT_EQ(co.ExecutingTypeName(), "CoOuter");
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "abBcd");
    EXPECT_EQ(co.ExecutingTypeName(), "[None]");
    EXPECT_FALSE(co.MoveNext());
}

TEST_F(ManualCoroutineTest, SetNextOnIdleStartsAtTheNextStepNotAtOnce) {
    ManualCoroutine co;
    EXPECT_TRUE(co.Idle());
    co.SetNext(CoAppend(trace, "x"));
    // Nothing has run yet, but the instance already counts as busy because work is waiting.
    EXPECT_EQ(trace, "");
    EXPECT_FALSE(co.Idle());
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "x");
}

TEST_F(ManualCoroutineTest, SetNextWhileRunningReplacesAndRunsInTheSameStepAsTheEnd) {
    ManualCoroutine co(CoInner(trace));
    co.SetNext(CoAppend(trace, "1"));
    // There is room for one follower only: this one replaces "1", which never runs. The running
    // sequence is not cut short and still writes its B.
    co.SetNext(CoAppend(trace, "2"));
    EXPECT_EQ(trace, "b");
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "bB2");
}

CoSequence CoWaitThen(std::string& out, Wait wait) {
    co_yield std::move(wait);
    out += "done";
}

// Even a wait of no length ends the current step, so the text appears on the first MoveNext and
// not in the constructor.
TEST_F(ManualCoroutineTest, ZeroSecondWaitContinuesOnTheNextStep) {
    ManualCoroutine co(CoWaitThen(trace, Wait(0.0f)));
    EXPECT_EQ(trace, "");
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "done");
}

TEST_F(ManualCoroutineTest, GameTimeWaitFollowsScaledTimeAndRealTimeWaitDoesNot) {
    ManualCoroutine game(CoWaitThen(trace, Wait(1.0f)));
    std::string realTrace;
    ManualCoroutine real(CoWaitThen(realTrace, Wait(1.0f, true)));
    platform::Time::setTimeScale(0.5f);
    for (int frame = 1; frame <= 3; ++frame) {
        // At half speed each frame adds 0.25 to game time, while real time is set to 0.5, 1.0 and
        // 1.5.
        platform::Time::BeginFrame(0.5f);
        platform::Time::SetRealtime(0.5f * frame);
        game.MoveNext();
        real.MoveNext();
    }
    // Game time 0.75, real time 1.5.
    EXPECT_EQ(trace, "");
    EXPECT_EQ(realTrace, "done");
    // The fourth frame brings game time to exactly 1.0, and reaching the wait's length is enough
    // to end it.
    platform::Time::BeginFrame(0.5f);
    EXPECT_FALSE(game.MoveNext());
    EXPECT_EQ(trace, "done");
    platform::Time::setTimeScale(1);
}

TEST_F(ManualCoroutineTest, ConditionAndDateWaits) {
    bool ready = false;
    // The condition is asked again on each step and reads the local flag by reference.
    ManualCoroutine cond(CoWaitThen(trace, Wait([&] { return ready; })));
    EXPECT_TRUE(cond.MoveNext());
    EXPECT_TRUE(cond.MoveNext());
    ready = true;
    EXPECT_FALSE(cond.MoveNext());
    EXPECT_EQ(trace, "done");

    std::string dateTrace;
    // The date lies on the system clock, but the wait ends by the real time set on Time: 1.0 is
    // too early for two seconds and 2.5 is enough, with no actual waiting.
    auto inTwoSeconds = std::chrono::system_clock::now() + std::chrono::seconds(2);
    ManualCoroutine date(CoWaitThen(dateTrace, Wait(inTwoSeconds)));
    platform::Time::SetRealtime(1.0f);
    EXPECT_TRUE(date.MoveNext());
    platform::Time::SetRealtime(2.5f);
    EXPECT_FALSE(date.MoveNext());
    EXPECT_EQ(dateTrace, "done");
}

struct Operation : platform::AsyncOperation {
    bool done = false;
    bool isDone() const override { return done; }
};

// The operation is held by a shared pointer in the coroutine itself, so it lives as long as the
// sequence waits for it.
CoSequence CoAwaitOperation(std::string& out, std::shared_ptr<Operation> op) {
    co_await op;
    out += "done";
}

TEST_F(ManualCoroutineTest, AsyncOperationHoldsTheSequenceUntilDone) {
    auto op = std::make_shared<Operation>();
    ManualCoroutine co(CoAwaitOperation(trace, op));
    EXPECT_TRUE(co.MoveNext());
    EXPECT_TRUE(co.MoveNext());
    EXPECT_EQ(trace, "");
    op->done = true;
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "done");
}

CoSequence CoThrow() {
    co_yield nullptr;
    throw std::runtime_error("broken");
}

CoSequence CoSurvivesChildError(std::string& out) {
    co_yield CoThrow();
    out += "after";
}

// The child throws on its second step. The error is logged once and goes no further, and the
// parent resumes and ends in that same step, hence the false.
TEST_F(ManualCoroutineTest, FailingNestedSequenceIsLoggedAndTheParentGoesOn) {
    // The log's counts are global, so only the increase is checked.
    int before = platform::Log::Count(platform::LogType::Exception);
    ManualCoroutine co(CoSurvivesChildError(trace));
    EXPECT_FALSE(co.MoveNext());
    EXPECT_EQ(trace, "after");
    EXPECT_EQ(platform::Log::Count(platform::LogType::Exception), before + 1);
}

// The sequence works on this object's members, so the object must stay in place while the sequence
// runs.
struct StopSelf {
    ManualCoroutine co;
    std::string trace;
    CoSequence Run() {
        trace += "a";
        co_yield nullptr;
        // Stop does not cut the body off here: it runs on to its next yield, so b is still
        // written, and is not resumed after that.
        co.Stop();
        trace += "b";
        co_yield nullptr;
        trace += "never";
    }
};

TEST_F(ManualCoroutineTest, StopFromInsideAStepEndsTheRunWhenTheStepReturns) {
    StopSelf s;
    s.co.SetNext(s.Run());
    // The first SetNext found the instance idle and became the run itself, so this one queues
    // behind it. Stop drops the queued sequence too, which is why "next" is missing from the
    // trace.
    s.co.SetNext(CoAppend(s.trace, "next"));
    EXPECT_TRUE(s.co.MoveNext());
    EXPECT_FALSE(s.co.MoveNext());
    EXPECT_TRUE(s.co.Idle());
    EXPECT_FALSE(s.co.MoveNext());
    EXPECT_EQ(s.trace, "ab");
}

struct StartInside {
    ManualCoroutine co;
    std::string trace;
    CoSequence Run(bool finish) {
        trace += "a";
        co_yield nullptr;
        // Called during a step, Start does not run the new sequence on the spot. It goes on top
        // and waits until this body yields or returns, so b comes before x.
        co.Start(CoAppend(trace, "x"));
        trace += "b";
        if (finish) co_return;
        co_yield nullptr;
        trace += "c";
    }
};

TEST_F(ManualCoroutineTest, StartFromInsideAStepGoesOnTopOfTheCaller) {
    StartInside waits;
    waits.co.Start(waits.Run(false));
    waits.co.MoveNext();
    EXPECT_EQ(waits.trace, "ab");
    waits.co.MoveNext();  // the started one first, then the caller goes on
    EXPECT_EQ(waits.trace, "abxc");
    EXPECT_TRUE(waits.co.Idle());

    // A caller that ends in that step hands over to it at once.
    StartInside ends;
    ends.co.Start(ends.Run(true));
    // The caller returns without yielding, so the started sequence runs within the same step and
    // nothing is left: a and b, then x.
    EXPECT_FALSE(ends.co.MoveNext());
    EXPECT_EQ(ends.trace, "abx");
}

TEST_F(ManualCoroutineTest, DisposedInstanceRefusesWork) {
    ManualCoroutine co(CoInner(trace));
    co.Dispose();
    EXPECT_TRUE(co.Disposed());
    EXPECT_FALSE(co.MoveNext());
    // Start on a disposed instance is ignored without an error, and the sequence that was paused
    // never writes its B.
    co.Start(CoAppend(trace, "x"));
    EXPECT_EQ(trace, "b");
    EXPECT_EQ(co.ExecutingTypeName(), "[None]");
}

// A result can fail with or without an exception, and isDone is set in both cases as well as on
// success, so isDone alone says only that the work is over.
TEST(CoRetValTest, FailWithoutErrorAndSucceed) {
    platform::CoRetVal<> plain;
    plain.Fail();
    EXPECT_TRUE(plain.isDone);
    EXPECT_FALSE(plain.exception);

    platform::CoRetVal<int> failed;
    failed.Fail(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_TRUE(failed.isDone);
    EXPECT_TRUE(failed.exception);

    platform::CoRetVal<std::string> ok;
    EXPECT_FALSE(ok.isDone);
    ok.Succeed("shot.png");
    EXPECT_TRUE(ok.isDone);
    EXPECT_EQ(ok.value, "shot.png");
    EXPECT_FALSE(ok.exception);
}

}  // namespace
