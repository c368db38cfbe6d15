#pragma once
// Measures the frame rate as the geometric mean over a stretch of frames and, when a
// check is due, reports a rate below the low or above the high threshold. The owner
// feeds it once per frame and decides when to check.
#include <functional>

namespace vantu {

class FrameRateWatcher {
public:
    using Callback = std::function<void(float rate)>;

    // Both thresholds are rates in frames per second, whatever the parameter names say.
    FrameRateWatcher(float lowThresholdFrameTime, Callback onLow, float highThresholdFrameTime,
                     Callback onHigh);

    // Adds this frame's game-time step; checks when the planned check is due.
    void Update();
    // Checks now when delayFrames <= 0, otherwise after that many more updates.
    void Check(int delayFrames);
    void CheckImmediately();

    static constexpr int kNoCheck = 2147483647;

    Callback onLow;
    Callback onHigh;
    float lowThreshold;
    float highThreshold;
    float logDeltaTimeSum = 0;
    float deltaTimeFrames = 0;
    int checkFrameTimer = 0;
};

}  // namespace vantu
