#pragma once
// Frame clock. The loop advances it; everything else reads it. The clock read is the
// current run context's (platform/run/RunContext.h); without one, the process's own.
namespace platform {

class Time {
public:
    struct State {
        float delta = 0, unscaledDelta = 0, fixedDelta = 0.02f, time = 0, unscaledTime = 0;
        float fixedTime = 0, realtime = 0, scale = 1;
        int frame = 0, targetFps = -1;
        bool inFixed = false;
        bool paused = false;
    };
    // The clock the statics below read and drive; null gives back the process's own.
    static void Use(State* state);
    static State& state();

    // Game-time step of this frame (scaled), or of the current fixed step inside FixedUpdate.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();  // scaled-time length of one physics step (0.02 s)
    static void setFixedDeltaTime(float dt);
    static float time();            // game time since start
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
    // The app's pause (a window that lost focus): game time stands still whatever the
    // scale (which stays as set, so code that saves and restores it is not fooled); real
    // time runs.
    static void SetPaused(bool paused);
    static bool paused();
    static int frameCount();
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
    static bool inFixedStep();

    // Driven by the frame loop.
    static void BeginFrame(float unscaledDt);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void AdvanceFixedTime();
    static float fixedTime();
    // Real time comes from the loop too, so headless runs never read the wall clock.
    static void SetRealtime(float seconds);
    static void Reset();
};

}  // namespace platform
