/*
 * Keeps a mutex-guarded queue of callbacks that any thread may fill and RunPending drains in
 * posting order. An std::exception from one callback is logged and the rest still run.
 */
#include "platform/core/MainThread.h"

#include <exception>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"

namespace platform {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
}  // namespace

void MainThread::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back(std::move(work));
}

int MainThread::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Taking the whole queue at once lets the callbacks run unlocked, so they can call Post
        // themselves without deadlocking.
        batch.swap(g_queue);
    }
    for (auto& w : batch) {
        try {
            w();
        } catch (const std::exception& e) {
            Log::Exception(e, "MainThread");
        }
    }
    return static_cast<int>(batch.size());
}

int MainThread::PendingCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<int>(g_queue.size());
}

}  // namespace platform
