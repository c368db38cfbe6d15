#pragma once
// Loads sound assets ("Sounds/ForNative/car_goal" -> a .wav below the asset folders) off
// the main thread. Without threads (a web build) the same work runs in Poll() on the main
// thread, a frame later, so callers see the same asynchronous behaviour.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/ClipLoadRequest.h"

namespace platform {

class ClipLoader {
public:
    // paced (without threads only): Poll() leaves the first frame's loads for later
    // frames and spends a few milliseconds a frame on them, so a page's first frames draw
    // sooner; clips then arrive as a thread's would, some frames later.
    explicit ClipLoader(bool threaded = true, bool paced = false);
    ~ClipLoader();
    ClipLoader(const ClipLoader&) = delete;
    ClipLoader& operator=(const ClipLoader&) = delete;

    std::shared_ptr<ClipLoadRequest> Load(const std::string& resourcePath);
    // Main thread, once per frame.
    void Poll();
    bool threaded() const { return _threaded; }

    // The load itself, on whichever thread runs it.
    static void Run(ClipLoadRequest& request);

private:
    void Worker();

    bool _threaded;
    bool _paced;
    int _polls = 0;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::shared_ptr<ClipLoadRequest>> _queue;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace platform
