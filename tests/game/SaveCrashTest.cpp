#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "game/SaveData.h"
#include "platform/core/Log.h"

extern char** environ;

using platform::Log;
using platform::LogType;
using tumblix::SaveData;

// Kills a program that saves in a tight loop at random moments: every kill must leave a
// file that loads as one of the saved records, never a torn one that loads as fresh.
TEST(SaveCrashTest, KilledWhileSavingLeavesASavedRecord) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tumblix-save-crash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
    Log::SetEcho(false);
    {
        SaveData seed;
        seed.level = 1;
        seed.totalLevelCount = 3;
        seed.bestScoreLogN = 1;
        seed.playTime = 0.5;
        seed.Save();
    }
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> waitUs(500, 15000);
    int previous = 1, advanced = 0;
    for (int round = 0; round < 200; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(TUMBLIX_SAVE_CRASH_HELPER), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, TUMBLIX_SAVE_CRASH_HELPER, &actions, nullptr, argv, environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char ready[6] = {};
        ASSERT_EQ(read(out[0], ready, 6), 6);  // loaded and saving from here on
        close(out[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        Log::ResetCounts();
        auto record = SaveData::Load(nullptr);
        ASSERT_EQ(Log::Count(LogType::Error), 0) << "round " << round;
        ASSERT_GE(record->level, previous) << "round " << round;
        EXPECT_EQ(record->totalLevelCount, record->level * 3);
        EXPECT_EQ(record->bestScoreLogN, record->level % 31);
        EXPECT_DOUBLE_EQ(record->playTime, record->level * 0.5);
        if (record->level > previous) ++advanced;
        previous = record->level;
    }
    // The helper really was saving when it died (a share of the rounds: on a loaded machine
    // the helper may not run at all before its kill).
    EXPECT_GT(advanced, 40);
    Log::SetEcho(true);
    unsetenv("TUMBLIX_DATA_DIR");
    std::filesystem::remove_all(dir);
}
