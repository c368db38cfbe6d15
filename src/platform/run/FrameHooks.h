#pragma once
// The frame loop's standard hooks, read through the current run context when they run:
// the physics step once per fixed step, the step sequences after the updates, then the
// tweens. The app and every test or benchmark that runs game frames install them here,
// so all of them run the same frame.
namespace platform {

class FrameLoop;

class FrameHooks {
public:
    enum Hook : unsigned { kPhysics = 1, kSequences = 2, kTweens = 4, kAll = 7 };

    // Hooks of the same phase run in the order they were added: a caller's own fixed-step
    // work that must come before the physics step is added first.
    static void Install(FrameLoop& loop, unsigned hooks = kAll);
};

}  // namespace platform
