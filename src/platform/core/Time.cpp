#include "platform/core/Time.h"

namespace platform {
namespace {
struct Clock {
    float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, time = 0, unscaledTime = 0;
    float fixedTime = 0, realtime = 0, scale = 1;
    int frame = 0, targetFps = -1;
    bool inFixed = false;
    bool paused = false;
} g;
}  // namespace

float Time::deltaTime() { return g.inFixed ? g.fixedDelta : g.delta; }
float Time::unscaledDeltaTime() { return g.unscaledDelta; }
float Time::fixedDeltaTime() { return g.fixedDelta; }
void Time::setFixedDeltaTime(float dt) { g.fixedDelta = dt > 0 ? dt : 0.02f; }
float Time::time() { return g.inFixed ? g.fixedTime : g.time; }
float Time::unscaledTime() { return g.unscaledTime; }
float Time::realtimeSinceStartup() { return g.realtime; }
float Time::timeScale() { return g.scale; }
void Time::SetPaused(bool paused) { g.paused = paused; }
bool Time::paused() { return g.paused; }
void Time::setTimeScale(float s) { g.scale = s < 0 ? 0 : s; }
int Time::frameCount() { return g.frame; }
int Time::targetFrameRate() { return g.targetFps; }
void Time::setTargetFrameRate(int fps) { g.targetFps = fps; }
bool Time::inFixedStep() { return g.inFixed; }
float Time::fixedTime() { return g.fixedTime; }

void Time::BeginFrame(float unscaledDt) {
    g.frame++;
    g.unscaledDelta = unscaledDt;
    g.delta = g.paused ? 0.0f : unscaledDt * g.scale;
    g.time += g.delta;
    g.unscaledTime += unscaledDt;
}
void Time::BeginFixedStep() { g.inFixed = true; }
void Time::EndFixedStep() { g.inFixed = false; }
void Time::AdvanceFixedTime() { g.fixedTime += g.fixedDelta; }
void Time::SetRealtime(float s) { g.realtime = s; }
void Time::Reset() {
    int fps = g.targetFps;
    g = Clock{};
    g.targetFps = fps;
}

}  // namespace platform
