/*
 * Runs submitted jobs in order, on one thread of its own or, in Inline mode, within Submit itself.
 * Submit queues a job and wakes Run, which takes jobs from the front; WaitIdle blocks until the
 * queue is empty and no job runs. _mutex guards _jobs, _busy and _stop.
 */
#include "platform/store/BackgroundWorker.h"

#include <exception>

#include "platform/core/Log.h"

namespace platform {
namespace {
// An exception leaving the thread's function would end the program, so it is logged here and the
// next job still runs.
void RunGuarded(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        Log::Exception(e, "BackgroundWorker");
    } catch (...) {
        Log::Exception("unknown error", "BackgroundWorker");
    }
}
}  // namespace

BackgroundWorker::Mode BackgroundWorker::DefaultMode() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return Mode::Inline;
#else
    return Mode::Thread;
#endif
}

BackgroundWorker::BackgroundWorker(Mode mode) : _mode(mode) {
    if (_mode == Mode::Thread) _thread = std::thread([this] { Run(); });
}

// Jobs already queued still run: Run returns once _stop is set and the queue is empty, and join
// waits for that.
BackgroundWorker::~BackgroundWorker() {
    if (_mode != Mode::Thread) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void BackgroundWorker::Submit(std::function<void()> job) {
    if (_mode == Mode::Inline) {
        RunGuarded(job);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void BackgroundWorker::WaitIdle() {
    if (_mode == Mode::Inline) return;
    std::unique_lock<std::mutex> lock(_mutex);
    // _busy covers the job already taken off the queue but not finished.
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

void BackgroundWorker::Run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        if (_jobs.empty()) return;  // stopping with nothing left
        std::function<void()> job = std::move(_jobs.front());
        _jobs.pop_front();
        _busy = true;
        // Released while the job runs, so Submit can add more meanwhile, even from the job itself.
        lock.unlock();
        RunGuarded(job);
        lock.lock();
        _busy = false;
        if (_jobs.empty()) _idle.notify_all();
    }
}

}  // namespace platform
