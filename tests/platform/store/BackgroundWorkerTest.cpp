/*
 * Runs the same job sequence through both modes of BackgroundWorker and checks the order of jobs,
 * the containment of a throwing job and the draining done by the destructor. A separate test
 * covers WaitIdle on a live worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/store/BackgroundWorker.h"

using platform::BackgroundWorker;

class BackgroundWorkerModes : public ::testing::TestWithParam<BackgroundWorker::Mode> {};

TEST_P(BackgroundWorkerModes, RunsJobsInOrderAndDrainsOnDestruction) {
    std::vector<int> order;
    std::mutex m;
    std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> offMain{false};
    {
        // The inner scope ends the worker while order and the mutex, which its jobs use by
        // reference, still exist.
        BackgroundWorker worker(GetParam());
        for (int i = 0; i < 50; ++i)
            worker.Submit([&, i] {
                if (std::this_thread::get_id() != mainId) offMain = true;
                std::lock_guard<std::mutex> lock(m);
                order.push_back(i);
            });
        worker.Submit([] { throw std::runtime_error("job failure is contained"); });
        // Proves that the worker goes on after the job that threw.
        worker.Submit([&] {
            std::lock_guard<std::mutex> lock(m);
            order.push_back(50);
        });
    }
    // No lock is needed: the destructor has finished every job.
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(offMain.load(), GetParam() == BackgroundWorker::Mode::Thread);
}

INSTANTIATE_TEST_SUITE_P(Modes, BackgroundWorkerModes,
                         ::testing::Values(BackgroundWorker::Mode::Thread,
                                           BackgroundWorker::Mode::Inline));

TEST(BackgroundWorkerTest, WaitIdleSeesEveryEarlierJob) {
    BackgroundWorker worker(BackgroundWorker::Mode::Thread);
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i)
        worker.Submit([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++done;
        });
    worker.WaitIdle();
    EXPECT_EQ(done.load(), 20);
}
