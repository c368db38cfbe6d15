/*
 * Checks that queued saves reach the disk in call order, report back on the main thread, carry on
 * after a failure and are finished when the writer is destroyed. The save tests run once with a
 * worker thread and once inline. Completions are posted to the main thread, so a test has to pump
 * it before looking at results; only the shutdown test relies on the destructor instead. A last
 * test covers loading, which needs no writer object.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "TempDataDir.h"
#include "framework/FileWriter.h"
#include "platform/core/MainThread.h"

using platform::BackgroundWorker;
using platform::MainThread;
using vantu::FileError;
using vantu::FileWriter;

namespace {

// Binary mode keeps the bytes unchanged. A file that can't be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs main-thread work until `done` holds, as the frame loop would.
template <class Pred>
bool PumpUntil(Pred done) {
    // Gives up after 2000 sleeps of a millisecond, about two seconds or more, so a stuck queue
    // fails the test instead of hanging it.
    for (int i = 0; i < 2000 && !done(); ++i) {
        MainThread::RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class FileWriterTest : public TempDataDir,
                       public ::testing::WithParamInterface<BackgroundWorker::Mode> {};

TEST_P(FileWriterTest, QuickSavesLandInOrderWithCompletionsOnTheMainThread) {
    // Runs whatever an earlier test left posted, so that it can't run in the middle of this one.
    MainThread::RunPending();
    FileWriter writer(GetParam());
    const std::string path = (dir / "savedata.bin").string();
    std::vector<std::string> completed;
    const std::thread::id mainId = std::this_thread::get_id();
    bool offMain = false;
    for (int i = 0; i < 5; ++i)
        writer.SaveAsync(path, "record " + std::to_string(i),
                         [&, i](const std::optional<FileError>& error) {
                             EXPECT_FALSE(error);
                             if (std::this_thread::get_id() != mainId) offMain = true;
                             // The file is read while the completion runs, so "record 2/2" shows
                             // that save 3 had not yet replaced the file. The next write must
                             // therefore wait for the previous completion, not just the previous
                             // write.
                             completed.push_back(ReadFile(path) + "/" + std::to_string(i));
                         });
    // Nothing completes before the main thread runs posted work.
    EXPECT_TRUE(completed.empty());
    // The callbacks hold references to this test's locals, so the queue has to drain before they
    // are inspected.
    ASSERT_TRUE(PumpUntil([&] { return writer.QueuedCount() == 0; }));
    ASSERT_EQ(completed.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(completed[i], "record " + std::to_string(i) + "/" + std::to_string(i));
    EXPECT_FALSE(offMain);
    EXPECT_EQ(ReadFile(path), "record 4");
    // No temporary file may stay beside the target once the saves are done.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_P(FileWriterTest, AFailedWriteReportsItsErrorAndTheQueueMovesOn) {
    MainThread::RunPending();
    FileWriter writer(GetParam());
    std::optional<FileError> first;
    bool firstCalled = false, secondOk = false;
    // The parent folder does not exist, so this write fails; the save queued behind it must still
    // go through.
    writer.SaveAsync((dir / "no-such-folder" / "f.bin").string(), std::string("x"),
                     [&](const std::optional<FileError>& e) {
                         firstCalled = true;
                         first = e;
                     });
    writer.SaveAsync((dir / "ok.bin").string(), std::string("y"),
                     [&](const std::optional<FileError>& e) { secondOk = !e; });
    ASSERT_TRUE(PumpUntil([&] { return writer.QueuedCount() == 0; }));
    EXPECT_TRUE(firstCalled);
    // Stops the test here if there is no error, since the next line dereferences it.
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, "IOError");
    EXPECT_TRUE(secondOk);
    EXPECT_EQ(ReadFile(dir / "ok.bin"), "y");
}

TEST_P(FileWriterTest, ShutdownWritesEverythingStillQueued) {
    MainThread::RunPending();
    const std::string path = (dir / "last.bin").string();
    // Declared outside the writer's block because the callbacks still run while the writer is
    // being destroyed.
    int completions = 0;
    {
        FileWriter writer(GetParam());
        for (int i = 0; i < 20; ++i)
            writer.SaveAsync(path, "v" + std::to_string(i),
                             [&](const std::optional<FileError>&) { ++completions; });
        // No frame runs: the app quits right after saving.
    }
    // The destructor has written all 20 saves in order, so the last one wins, and has also called
    // their completions without any help from RunPending.
    EXPECT_EQ(ReadFile(path), "v19");
    EXPECT_EQ(completions, 20);
    // Completions posted for writes that shutdown already finished do nothing.
    MainThread::RunPending();
    EXPECT_EQ(completions, 20);
}

INSTANTIATE_TEST_SUITE_P(Modes, FileWriterTest,
                         ::testing::Values(BackgroundWorker::Mode::Thread,
                                           BackgroundWorker::Mode::Inline));

using FileWriterLoadTest = TempDataDir;

TEST_F(FileWriterLoadTest, LoadBinaryAsyncDeliversOnTheMainThread) {
    std::ofstream(dir / "in.bin", std::ios::binary) << std::string("\x01\x02\x03", 3);
    std::optional<std::vector<uint8_t>> got;
    std::optional<FileError> missing;
    // An empty error could mean "not finished" or "finished without error"; this flag tells the
    // two apart.
    bool missingDone = false;
    FileWriter::LoadBinaryAsync((dir / "in.bin").string(),
                                [&](std::vector<uint8_t> b, const std::optional<FileError>& e) {
                                    EXPECT_FALSE(e);
                                    got = std::move(b);
                                });
    FileWriter::LoadBinaryAsync((dir / "none.bin").string(),
                                [&](std::vector<uint8_t>, const std::optional<FileError>& e) {
                                    missing = e;
                                    missingDone = true;
                                });
    // Waits for both loads, so neither has to finish first.
    ASSERT_TRUE(PumpUntil([&] { return got.has_value() && missingDone; }));
    EXPECT_EQ(*got, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->IsNotFound());
}

}  // namespace
