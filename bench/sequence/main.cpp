// Steps 1,000 running sequences per frame on one runner and prints the time of a frame's
// step against the 50 us goal. The mix: a third yield the next frame, a third wait on
// game time, a third run inside a nested sequence.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/core/Time.h"
#include "platform/sequence/ManualCoroutineRunner.h"

using platform::CoSequence;
using Wait = platform::ManualCoroutine::Wait;

namespace {

// Starts endless coroutines on one runner and times each MoveNext call that steps them. Every
// frame first advances game time by a fixed 1/60 s, outside the timed part, and the waits depend
// on that. The coroutines do nothing but bump this shared counter, so the figures are mostly the
// runner's own cost.
int g_work = 0;

CoSequence CoEveryFrame() {
    for (;;) {
        ++g_work;
        co_yield nullptr;
    }
}

CoSequence CoWaiting() {
    for (;;) {
        ++g_work;
        // 0.05 s is three frames of 1/60 s, so a sequence mostly just waits and does its work
        // every third or fourth frame.
        co_yield Wait(0.05f);
    }
}

CoSequence CoInner() {
    for (int i = 0; i < 30; ++i) {
        ++g_work;
        co_yield nullptr;
    }
}

CoSequence CoOuter() {
    // CoInner ends after 30 yields, so a fresh one is made each time round, and the timed step
    // includes creating nested sequences.
    for (;;) co_yield CoInner();
}

}  // namespace

int main() {
    constexpr int kSequences = 1000;
    constexpr int kWarmup = 200;
    constexpr int kFrames = 2000;
    constexpr double kGoalUs = 50.0;

    platform::Time::Reset();
    platform::ManualCoroutineRunner runner;
    for (int i = 0; i < kSequences; ++i) {
        switch (i % 3) {
            case 0:
                runner.Start(CoEveryFrame());
                break;
            case 1:
                runner.Start(CoWaiting());
                break;
            default:
                runner.Start(CoOuter());
                break;
        }
    }

    std::vector<double> us;
    us.reserve(kFrames);
    for (int f = 0; f < kWarmup + kFrames; ++f) {
        platform::Time::BeginFrame(1.0f / 60);
        auto t0 = std::chrono::steady_clock::now();
        runner.MoveNext();
        auto t1 = std::chrono::steady_clock::now();
        // The first 200 frames are stepped but not recorded; their work still counts in g_work.
        if (f >= kWarmup) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // No sequence ever finishes, so a different count means some were dropped and the times would
    // cover less work.
    if (runner.activeCount() != kSequences) {
        std::printf("sequence_bench: expected %d running sequences, found %d\n", kSequences,
                    runner.activeCount());
        return 1;
    }
    std::sort(us.begin(), us.end());
    double median = us[us.size() / 2];
    double p95 = us[us.size() * 95 / 100];
    double mean = 0;
    for (double v : us) mean += v;
    mean /= us.size();
    std::printf(
        "sequence_bench: %d running sequences, one frame's step: median %.1f us, mean "
        "%.1f us, p95 %.1f us (goal < %.0f us, median/goal %.2f) [%d steps of work]\n",
        kSequences, median, mean, p95, kGoalUs, median / kGoalUs, g_work);
    return 0;
}
