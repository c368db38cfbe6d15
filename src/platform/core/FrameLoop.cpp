/*
 * Drives one frame in a fixed order: time and posted work, fixed steps, Update, LateUpdate,
 * destruction, then the end-of-frame hooks. Components and hooks run behind a catch for standard
 * exceptions, so one that throws is logged and the rest of the frame goes on.
 */
#include "platform/core/FrameLoop.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/MemoryTrim.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace platform {
namespace {
template <class F>
void Guarded(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(e, std::string(c->TypeName()) + "." + what);
    }
}
}  // namespace

FrameLoop::FrameLoop(Scene& scene) : _scene(scene) {}

void FrameLoop::AddHook(Phase phase, Hook hook) {
    _hooks[static_cast<int>(phase)].push_back(std::move(hook));
}

void FrameLoop::RunHooks(Phase phase) {
    for (auto& h : _hooks[static_cast<int>(phase)]) {
        try {
            h();
        } catch (const std::exception& e) {
            Log::Exception(e, "FrameLoop");
        }
    }
}

int FrameLoop::RunFrame(float unscaledDt) {
    Scene::SetCurrent(&_scene);
    // Negative time counts as zero. The cut value also feeds the real-time clock, so that clock
    // falls behind during a long stall.
    unscaledDt = std::clamp(unscaledDt, 0.0f, maximumDeltaTime);
    _realtime += unscaledDt;
    Time::SetRealtime(static_cast<float>(_realtime));
    Time::BeginFrame(unscaledDt);
    MainThread::RunPending();
    RunHooks(Phase::BeginFrame);

    // Fixed steps follow scaled time: none at scale 0 or paused, 1.6 times as many at 1.6.
    int steps = 0;
    const double fixed = Time::fixedDeltaTime();
    _fixedAccumulator += static_cast<double>(unscaledDt) * (Time::paused() ? 0.0f : Time::timeScale());
    // What is left over carries into the next frame: with steps of 0.02, a frame of 0.05 runs two
    // and keeps 0.01. The small tolerance lets a sum that rounding left just short of a step still
    // count.
    while (_fixedAccumulator + 1e-9 >= fixed) {
        _fixedAccumulator -= fixed;
        Time::BeginFixedStep();
        for (Component* c : _scene.TopLevelComponents())
            Guarded(c, "FixedUpdate", [&] { c->FixedUpdate(); });
        RunHooks(Phase::FixedStep);
        Time::AdvanceFixedTime();
        Time::EndFixedStep();
        ++steps;
    }
    _totalFixedSteps += steps;

    // Checked right before each call, so a component disabled earlier in the same pass is skipped.
    for (Component* c : _scene.TopLevelComponents())
        if (c->IsActiveAndEnabled()) Guarded(c, "Update", [&] { c->Update(); });
    RunHooks(Phase::AfterUpdate);
    RunHooks(Phase::Tweens);
    for (Component* c : _scene.TopLevelComponents())
        if (c->IsActiveAndEnabled()) Guarded(c, "LateUpdate", [&] { c->LateUpdate(); });
    _scene.FlushDestroyed();
    MemoryTrim::RunIfRequested();
    RunHooks(Phase::EndOfFrame);
    return steps;
}

}  // namespace platform
