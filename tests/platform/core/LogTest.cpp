#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

using platform::Log;
using platform::LogType;

namespace {

// The page hands echoed lines to the browser's console by level: each line must arrive
// whole, with its level, and only at or above the echo level.
TEST(Log, AnEchoWriterTakesEachLineWithItsLevel) {
    std::vector<std::pair<LogType, std::string>> got;
    Log::SetEchoWriter([&](LogType t, const std::string& line) { got.emplace_back(t, line); });
    Log::Info("Settings:\nseVersion : 18 -> 18");
    Log::Warning("careful");
    Log::Error("broken");
    Log::Exception(std::runtime_error("bad file"), "Load");
    Log::SetMinimumEchoLevel(LogType::Warning);
    Log::Info("not echoed");
    Log::SetMinimumEchoLevel(LogType::Info);
    // A writer that throws loses its line, not the caller's work.
    Log::SetEchoWriter([](LogType, const std::string&) { throw std::runtime_error("gone"); });
    Log::Warning("still fine");
    Log::SetEchoWriter(nullptr);

    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], (std::pair<LogType, std::string>{LogType::Info,
                                                       "[info] Settings:\nseVersion : 18 -> 18"}));
    EXPECT_EQ(got[1], (std::pair<LogType, std::string>{LogType::Warning, "[warning] careful"}));
    EXPECT_EQ(got[2], (std::pair<LogType, std::string>{LogType::Error, "[error] broken"}));
    EXPECT_EQ(got[3].first, LogType::Exception);
    EXPECT_EQ(got[3].second.rfind("[exception] Load: ", 0), 0u) << got[3].second;
    EXPECT_NE(got[3].second.find("bad file"), std::string::npos);
}

}  // namespace
