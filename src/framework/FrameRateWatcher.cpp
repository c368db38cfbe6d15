/*
 * Sums the logarithms of the frame steps, so that exp of their mean is the geometric mean step,
 * whose inverse is compared with both thresholds. Update feeds the sum and counts down to the
 * planned check. A check starts a new stretch and sets the timer to its idle value, so Check has
 * to be called again for the next one.
 */
#include "framework/FrameRateWatcher.h"

#include <cmath>
#include <utility>

#include "platform/core/Time.h"

namespace vantu {

FrameRateWatcher::FrameRateWatcher(float lowThresholdFrameTime, Callback low,
                                   float highThresholdFrameTime, Callback high)
    : onLow(std::move(low)),
      onHigh(std::move(high)),
      lowThreshold(lowThresholdFrameTime),
      highThreshold(highThresholdFrameTime) {}

void FrameRateWatcher::Update() {
    logDeltaTimeSum += std::log(platform::Time::deltaTime());
    deltaTimeFrames += 1;
    // The timer starts at 0, so the first update checks at once, on a single frame, unless Check
    // has set a delay before it.
    if (--checkFrameTimer <= 0) CheckImmediately();
}

void FrameRateWatcher::Check(int delayFrames) {
    if (delayFrames <= 0)
        CheckImmediately();
    else
        checkFrameTimer = delayFrames;
}

// For example, steps of 0.01 s and 0.04 s have a geometric mean of 0.02 s, which gives a rate of
// 50.
void FrameRateWatcher::CheckImmediately() {
    // With no frames summed the rate is not a number and neither callback runs.
    float rate = 1.0f / std::exp(logDeltaTimeSum / deltaTimeFrames);
    if (lowThreshold > rate) {
        if (onLow) onLow(rate);
    } else if (rate > highThreshold) {
        if (onHigh) onHigh(rate);
    }
    logDeltaTimeSum = 0;
    deltaTimeFrames = 0;
    checkFrameTimer = kNoCheck;
}

}  // namespace vantu
