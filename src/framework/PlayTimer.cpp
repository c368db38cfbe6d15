/*
 * Adds up total play time in the record and measures the length and mean frame time of a level.
 * StartLevel has to come before MeasureLevel, which takes the difference to the stored start and
 * changes nothing.
 */
#include "framework/PlayTimer.h"

#include <algorithm>

#include "framework/SystemRecord.h"
#include "platform/core/Time.h"
#include "platform/services/WallClock.h"

namespace vantu {

void PlayTimer::AddFrame(SystemRecord& record) {
    // Capped at a third of a second, so one long stall adds little play time.
    const double step = std::min(platform::Time::unscaledDeltaTime(), 0.3333333f);
    record.totalPlayTime += step;
}

void PlayTimer::StartLevel() {
    _levelStartTime = platform::WallClock::Now();
    _levelStartFrame = platform::Time::frameCount();
}

PlayTimer::Level PlayTimer::MeasureLevel() const {
    Level level;
    level.seconds = static_cast<float>(platform::WallClock::Now() - _levelStartTime);
    level.frames = platform::Time::frameCount() - _levelStartFrame;
    level.avgFrameMs =
        level.frames > 0 ? level.seconds * 1000.0f / static_cast<float>(level.frames) : 0.0f;
    return level;
}

void PlayTimer::OnApplicationPause(bool paused) {
    // The flag makes repeated pause or resume calls harmless to the stored times.
    if (paused && !_inSuspend) {
        _inSuspend = true;
        _suspendStartTime = platform::WallClock::Now();
    } else if (!paused && _inSuspend) {
        _inSuspend = false;
        // Moving the start forward leaves the pause out of the level: started at 100, suspended
        // from 130 to 190, the start becomes 160, and at 200 the level has lasted 40 seconds.
        _levelStartTime += platform::WallClock::Now() - _suspendStartTime;
    }
}

}  // namespace vantu
