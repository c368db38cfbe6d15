#pragma once
// Runs jobs one at a time, in submission order, off the main thread. Where threads are
// unavailable (the web build) or a caller asks for it, jobs run inline on the caller's
// thread instead; callers deliver results through MainThread::Post either way, so they
// see the same order and timing rules in both modes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class BackgroundWorker {
public:
    enum class Mode { Thread, Inline };

    // Thread where the platform has threads, else Inline.
    static Mode DefaultMode();

    explicit BackgroundWorker(Mode mode = DefaultMode());
    // Finishes every submitted job before returning.
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    void Submit(std::function<void()> job);
    // Blocks until every job submitted so far has run.
    void WaitIdle();
    Mode mode() const { return _mode; }

private:
    void Run();

    Mode _mode;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _jobs;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

}  // namespace platform
