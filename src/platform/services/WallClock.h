#pragma once
// Local date-time in seconds, for suspension spans, level times and vibration spacing.
// Tests replace the source to step it by hand.
#include <functional>

namespace platform {

class WallClock {
public:
    static double Now();
    // Null restores the system clock.
    static void SetSource(std::function<double()> source);
};

}  // namespace platform
