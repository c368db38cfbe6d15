/*
 * Checks that a data folder has one holder at a time, whether the rival is in the same process or
 * a forked child, and that a leftover file or an unusable path does not stop a start. A scoped
 * InstanceLock gives the folder back when destroyed, while AcquireForProcess answers with a bool
 * and an error text. The cases with a second process keep their order through waitpid and pipes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/store/InstanceLock.h"
#include "support/TempDir.h"

using platform::InstanceLock;

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    testsupport::TempDir dir("lock");
    {
        InstanceLock first(dir.path());
        ASSERT_EQ(first.state(), InstanceLock::State::Held) << first.message();
        EXPECT_TRUE(first.message().empty());
        // Both objects live in this process, so the refusal has to work within one process too,
        // and the message names our own pid.
        InstanceLock second(dir.path());
        EXPECT_EQ(second.state(), InstanceLock::State::HeldByOther);
        EXPECT_NE(second.message().find("already running"), std::string::npos);
        EXPECT_NE(second.message().find(dir.path().string()), std::string::npos);
        EXPECT_NE(second.message().find("process " + std::to_string(getpid())), std::string::npos)
            << second.message();
    }
    InstanceLock again(dir.path());
    EXPECT_EQ(again.state(), InstanceLock::State::Held);
}

TEST(InstanceLock, ALockFileLeftByACrashedCopyDoesNotBlock) {
    testsupport::TempDir dir("lock");
    dir.Write(InstanceLock::kFileName, "999999\n");
    // A copy that held the lock and died without cleaning up: the system dropped its lock.
    pid_t child = fork();
    if (child == 0) {
        InstanceLock held(dir.path());
        // _exit skips destructors, so only the end of the process can drop the lock here.
        _exit(held.state() == InstanceLock::State::Held ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    InstanceLock lock(dir.path());
    EXPECT_EQ(lock.state(), InstanceLock::State::Held) << lock.message();
}

TEST(InstanceLock, AnotherProcessHoldingTheFolderIsSeen) {
    testsupport::TempDir dir("lock");
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    if (child == 0) {
        InstanceLock held(dir.path());
        char c = held.state() == InstanceLock::State::Held ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(release[0], &c, 1) != 1) _exit(2);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    std::string error;
    EXPECT_FALSE(InstanceLock::AcquireForProcess(dir.path(), error));
    EXPECT_NE(error.find("process " + std::to_string(child)), std::string::npos) << error;
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    // The child holds the lock until it exits, so it must be reaped before the next attempt.
    waitpid(child, &status, 0);
    error.clear();
    EXPECT_TRUE(InstanceLock::AcquireForProcess(dir.path(), error)) << error;
    EXPECT_TRUE(InstanceLock::AcquireForProcess(dir.path(), error)) << "held by us already";
}

TEST(InstanceLock, AnUnusableFolderLetsTheGameStartWithoutTheLock) {
    testsupport::TempDir dir("lock");
    // Write returns the path of a regular file, so no folder can exist below it, even for root.
    const auto notAFolder = dir.Write("file", "x") / "data";
    InstanceLock lock(notAFolder);
    EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
    EXPECT_NE(lock.message().find(InstanceLock::kFileName), std::string::npos);
    std::string error;
    EXPECT_TRUE(InstanceLock::AcquireForProcess(notAFolder, error));
    EXPECT_TRUE(error.empty());
}
