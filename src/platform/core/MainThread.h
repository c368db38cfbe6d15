#pragma once
// Work posted from any thread runs on the main thread at the start of the next frame.
#include <functional>

namespace platform {

class MainThread {
public:
    static void Post(std::function<void()> work);
    // Runs what was posted before this call; work posted meanwhile waits a frame.
    static int RunPending();
    static int PendingCount();
};

}  // namespace platform
