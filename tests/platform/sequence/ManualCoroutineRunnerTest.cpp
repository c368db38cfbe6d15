/*
 * Drives several sequences through one ManualCoroutineRunner and reads the order of their steps
 * from a shared string. Start runs a sequence to its first yield at once, and each MoveNext then
 * steps the active ones in the order they were started. Finished instances go to an idle pool for
 * later starts, so a handle has to follow its own run and not the instance.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sequence/ManualCoroutineRunner.h"
#include "platform/sequence/Sequences.h"

using platform::CoSequence;
using platform::ManualCoroutineRunner;

namespace {

// Adds its tag once per step and needs one more step after the last tag to end: with 1 frame it
// writes at the start and finishes on the first MoveNext.
CoSequence CoFrames(std::string& out, char tag, int frames) {
    for (int i = 0; i < frames; ++i) {
        out += tag;
        co_yield nullptr;
    }
}

TEST(ManualCoroutineRunnerTest, StepsInOrderAndPoolsFinishedInstances) {
    ManualCoroutineRunner runner;
    std::string trace;
    runner.Start(CoFrames(trace, 'a', 3));
    runner.Start(CoFrames(trace, 'b', 1));
    runner.Start(CoFrames(trace, 'c', 2));
    EXPECT_EQ(trace, "abc");
    runner.MoveNext();
    // Here b ends without writing, so only a and c add to the trace.
    EXPECT_EQ(trace, "abcac");
    EXPECT_EQ(runner.activeCount(), 2);
    EXPECT_EQ(runner.idleCount(), 1);
    runner.MoveNext();
    EXPECT_EQ(trace, "abcaca");
    EXPECT_EQ(runner.idleCount(), 2);
    runner.MoveNext();
    EXPECT_EQ(runner.activeCount(), 0);
    EXPECT_EQ(runner.idleCount(), 3);
    runner.Start(CoFrames(trace, 'd', 1));
    EXPECT_EQ(runner.idleCount(), 2);
}

TEST(ManualCoroutineRunnerTest, SequenceStartedDuringTheWalkIsSteppedInThatWalk) {
    ManualCoroutineRunner runner;
    std::string trace;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // variable that outlives the run.
    auto spawner = [&]() -> CoSequence {
        co_yield nullptr;
        runner.Start(CoFrames(trace, 's', 3));
    };
    runner.Start(spawner());
    runner.MoveNext();
    // Started (one step) and then stepped by the same walk.
    EXPECT_EQ(trace, "ss");
    EXPECT_EQ(runner.activeCount(), 1);
}

TEST(ManualCoroutineRunnerTest, HandleTracksItsOwnRunEvenWhenTheInstanceIsReused) {
    ManualCoroutineRunner runner;
    std::string trace;
    auto first = runner.Start(CoFrames(trace, 'a', 1));
    EXPECT_TRUE(first.running());
    runner.MoveNext();
    EXPECT_FALSE(first.running());
    auto second = runner.Start(CoFrames(trace, 'b', 5));
    EXPECT_EQ(runner.idleCount(), 0);
    EXPECT_FALSE(first.running());
    // The old handle's run is over, so stopping it must not touch the new run in the same reused
    // instance.
    first.Stop();
    EXPECT_TRUE(second.running());
    second.Stop();
    EXPECT_FALSE(second.running());
    runner.MoveNext();
    EXPECT_EQ(trace, "ab");
    EXPECT_EQ(runner.activeCount(), 0);
}

TEST(SequencesTest, GlobalRunnerStepsAndClears) {
    std::string trace;
    auto h = platform::Sequences::Start(CoFrames(trace, 'g', 10));
    platform::Sequences::Step();
    EXPECT_EQ(trace, "gg");
    platform::Sequences::Clear();
    EXPECT_FALSE(h.running());
    EXPECT_EQ(platform::Sequences::Runner().activeCount(), 0);
}

}  // namespace
