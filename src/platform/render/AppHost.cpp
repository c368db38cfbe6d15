#include "platform/render/AppHost.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL2/SDL.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/Log.h"

namespace platform {
namespace {

constexpr float kTargetStep = 1.0f / 60.0f;
// Steps longer than this are a stall, not a frame to catch up on.
constexpr float kLongestStep = 0.25f;

float Step(double seconds) {
    const float dt = static_cast<float>(seconds);
    return dt <= 0 || dt > kLongestStep ? kTargetStep : dt;
}

}  // namespace

#ifdef __EMSCRIPTEN__

constexpr int kLoggedFrames = 6;

bool AppHost::CanQuit() { return false; }

void AppHost::RunFrames(std::function<bool(float)> frame) {
    static std::function<bool(float)> pageFrame;
    static double last = 0;
    pageFrame = std::move(frame);
    last = emscripten_get_now();
    emscripten_set_main_loop_arg(
        [](void*) {
            static int frames = 0;
            const double now = emscripten_get_now();
            const float dt = Step((now - last) / 1000.0);
            last = now;
            if (frames == 0)
                EM_ASM(
                    {
                        if (Module.tumblixWeb) Module.tumblixWeb.firstFrame($0);
                    },
                    now);
            const bool more = pageFrame(dt);
            // The first frames' times, on the page's clock, show what a start waits for.
            if (++frames <= kLoggedFrames)
                Log::Info("page frame " + std::to_string(frames) + " at " +
                          std::to_string(static_cast<long>(now)) + " ms took " +
                          std::to_string(static_cast<long>(emscripten_get_now() - now)) + " ms");
            if (!more) emscripten_cancel_main_loop();
        },
        nullptr, 0, 0);
}

void AppHost::PrepareGl() {}

#else

bool AppHost::CanQuit() { return true; }

void AppHost::RunFrames(std::function<bool(float)> frame) {
    uint64_t last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        const uint64_t now = SDL_GetPerformanceCounter();
        const float dt = Step((now - last) / freq);
        last = now;
        if (!frame(dt)) return;
    }
}

// Mesa's software rasteriser starts a thread per core unless told otherwise. Past four the
// frame at 540 x 960 gets hardly faster while the threads' hand-overs cost CPU the battery
// pays for; a count given in the environment wins. Other drivers do not read it.
void AppHost::PrepareGl() {
    constexpr unsigned kThreads = 4;
    if (std::getenv("LP_NUM_THREADS")) return;
    unsigned cores = std::thread::hardware_concurrency();
    unsigned n = cores == 0 ? kThreads : std::min(cores, kThreads);
    setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 0);
}

#endif

}  // namespace platform
