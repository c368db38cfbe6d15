#pragma once
// One frame of the game, the same for the window and headless runs:
//   begin (main-thread work, input) -> fixed steps (FixedUpdate, physics, contacts)
//   -> Update -> sequences -> tweens -> LateUpdate -> end-of-frame destruction -> render.
// Subsystems that live above the core (physics, sequences, tweens, audio, renderer)
// attach themselves as hooks, so the core knows none of them.
#include <functional>
#include <vector>

namespace platform {

class Scene;

class FrameLoop {
public:
    enum class Phase {
        BeginFrame,   // after posted main-thread work ran; poll input here
        FixedStep,    // once per fixed step, after the FixedUpdate calls: the physics step
        AfterUpdate,  // after the Update calls: step sequences
        Tweens,       // after sequences
        EndOfFrame,   // after destruction: audio, render, present
    };
    using Hook = std::function<void()>;

    explicit FrameLoop(Scene& scene);

    void AddHook(Phase phase, Hook hook);
    // Runs one frame of unscaledDt seconds of real time; returns the fixed steps taken.
    int RunFrame(float unscaledDt);

    // A frame longer than this is cut, so a stall does not trigger a burst of steps.
    float maximumDeltaTime = 0.3333333f;
    Scene& scene() { return _scene; }
    int totalFixedSteps() const { return _totalFixedSteps; }

private:
    void RunHooks(Phase phase);

    Scene& _scene;
    std::vector<Hook> _hooks[5];
    double _fixedAccumulator = 0;
    double _realtime = 0;
    int _totalFixedSteps = 0;
};

}  // namespace platform
