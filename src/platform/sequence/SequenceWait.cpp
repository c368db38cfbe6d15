/*
 * Reduces a wait to a callback or to a deadline on the game or real-time clock, worked out once at
 * construction.
 */
#include "platform/sequence/SequenceWait.h"

#include <utility>

#include "platform/core/Time.h"

namespace platform {
namespace {
float Clock(bool realTime) { return realTime ? Time::realtimeSinceStartup() : Time::time(); }
}  // namespace

SequenceWait::SequenceWait(float seconds, bool realTime_)
    : until(Clock(realTime_) + seconds), realTime(realTime_) {}

SequenceWait::SequenceWait(std::chrono::system_clock::time_point untilDate) : realTime(true) {
    std::chrono::duration<float> ahead = untilDate - std::chrono::system_clock::now();
    // Converted once, so later changes to the system clock don't move the deadline; a past date
    // ends the wait at once.
    until = Clock(true) + ahead.count();
}

SequenceWait::SequenceWait(Condition f) : untilFunc(std::move(f)) {}

bool SequenceWait::keepWaiting() const {
    if (untilFunc) return !untilFunc();
    return Clock(realTime) < until;
}

}  // namespace platform
