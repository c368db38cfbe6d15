#pragma once
// Points the data folder at a fresh temporary folder for one test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/store/KeyValueStore.h"

class TempDataDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps two checkouts' suites running at once out of each other's folders.
        dir = std::filesystem::temp_directory_path() /
              (std::string("tumblix-") + std::to_string(getpid()) + "-" + info->test_suite_name() +
               "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
        platform::KeyValueStore::ResetShared();
        platform::Log::SetEcho(false);
        platform::Log::ResetCounts();
    }
    void TearDown() override {
        platform::KeyValueStore::ResetShared();
        platform::Log::SetEcho(true);
        unsetenv("TUMBLIX_DATA_DIR");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};
