#pragma once
// What the program's loop needs from the machine it runs on: a desktop runs its own loop
// and may end itself; in a page the browser calls each frame and closes the game.
#include <functional>

namespace platform {

class AppHost {
public:
    // True where the program can end itself (a desktop window); a page is left by the
    // browser's own means.
    static bool CanQuit();

    // Calls `frame` with each frame's wall-clock step in seconds; the first frame and frames
    // after a stall (a hidden tab, a debugger) count as one 60th. A desktop returns once
    // `frame` returns false. A page hands the frames to the browser and returns at once; the
    // browser calls them after main returns, so what `frame` uses must outlive the page.
    static void RunFrames(std::function<bool(float dt)> frame);

    // Before the first window: settings of the software GL driver, where it is one.
    static void PrepareGl();
};

}  // namespace platform
