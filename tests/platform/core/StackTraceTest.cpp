#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/StackTrace.h"

namespace {

// A trace goes into the analytics log: it must read the same in every process, so it names
// places by their offset in the file and never by the address this start put them at.
TEST(StackTrace, NamesFramesByFileOffsetWithoutThisProcesssAddresses) {
    const std::string trace = platform::CurrentStackTrace();
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ASSERT_FALSE(trace.empty());
#endif
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("  at ", 0), 0u) << line;
        EXPECT_EQ(line.find(" [0x"), std::string::npos) << line;
    }
}

}  // namespace
