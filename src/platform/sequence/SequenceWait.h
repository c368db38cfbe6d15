#pragma once
// A wait condition a sequence yields: a span of game or real time, a real-time date, or a
// callback. Known to sequences as ManualCoroutine::Wait.
#include <chrono>
#include <functional>

namespace platform {

class SequenceWait {
public:
    using Condition = std::function<bool()>;

    SequenceWait() = default;
    // Waits `seconds` from now on game time, or on real time since start.
    explicit SequenceWait(float seconds, bool realTime = false);
    // Waits on real time until the given date and time.
    explicit SequenceWait(std::chrono::system_clock::time_point until);
    // Waits until the callback returns true.
    explicit SequenceWait(Condition untilFunc);

    bool keepWaiting() const;

    Condition untilFunc;
    float until = 0;
    bool realTime = false;
};

}  // namespace platform
