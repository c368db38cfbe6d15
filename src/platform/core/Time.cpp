/*
 * Keeps the clock in a State reached through one switchable pointer, so all getters and setters
 * act on whichever state is in use. BeginFrame advances scaled and unscaled time, while fixed time
 * moves only through AdvanceFixedTime.
 */
#include "platform/core/Time.h"

namespace platform {
namespace {
// Both constant-initialised, so a static constructor elsewhere may read the clock.
Time::State processClock;
Time::State* current = &processClock;
}  // namespace

// Keeps the pointer, not a copy, so the state must outlive its use; null returns to the process
// clock.
void Time::Use(State* state) { current = state ? state : &processClock; }
Time::State& Time::state() { return *current; }

// Between BeginFixedStep and EndFixedStep this gives the fixed step, as time() gives the fixed
// time.
float Time::deltaTime() { return current->inFixed ? current->fixedDelta : current->delta; }
float Time::unscaledDeltaTime() { return current->unscaledDelta; }
float Time::fixedDeltaTime() { return current->fixedDelta; }
// Zero, negative and NaN steps fall back to 0.02 s.
void Time::setFixedDeltaTime(float dt) { current->fixedDelta = dt > 0 ? dt : 0.02f; }
float Time::time() { return current->inFixed ? current->fixedTime : current->time; }
float Time::unscaledTime() { return current->unscaledTime; }
float Time::realtimeSinceStartup() { return current->realtime; }
float Time::timeScale() { return current->scale; }
void Time::SetPaused(bool paused) { current->paused = paused; }
bool Time::paused() { return current->paused; }
void Time::setTimeScale(float s) { current->scale = s < 0 ? 0 : s; }
int Time::frameCount() { return current->frame; }
int Time::targetFrameRate() { return current->targetFps; }
void Time::setTargetFrameRate(int fps) { current->targetFps = fps; }
bool Time::inFixedStep() { return current->inFixed; }
float Time::fixedTime() { return current->fixedTime; }

void Time::BeginFrame(float unscaledDt) {
    current->frame++;
    current->unscaledDelta = unscaledDt;
    // Pausing leaves the scale alone and unscaled time running. A 0.02 s frame at scale 0.5 adds
    // 0.01 s.
    current->delta = current->paused ? 0.0f : unscaledDt * current->scale;
    current->time += current->delta;
    current->unscaledTime += unscaledDt;
}
void Time::BeginFixedStep() { current->inFixed = true; }
void Time::EndFixedStep() { current->inFixed = false; }
void Time::AdvanceFixedTime() { current->fixedTime += current->fixedDelta; }
void Time::SetRealtime(float s) { current->realtime = s; }
void Time::Reset() {
    // The frame-rate target survives a reset; the other fields return to their defaults.
    int fps = current->targetFps;
    *current = State{};
    current->targetFps = fps;
}

}  // namespace platform
