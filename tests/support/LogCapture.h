#pragma once
// Collects the log lines written while it lives, to check what a behaviour logs.
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace testsupport {

class LogCapture {
public:
    // Quiet also keeps the lines off stderr while it lives.
    enum Echo { kEcho, kQuiet };
    explicit LogCapture(Echo echo = kEcho);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        platform::LogType type;
        std::string message;
    };
    std::vector<Line> lines;

    int Count(platform::LogType type) const;
    // A line of that type starts with `prefix`.
    bool Has(platform::LogType type, const std::string& prefix) const;
    bool HasInfo(const std::string& prefix) const { return Has(platform::LogType::Info, prefix); }
    bool HasError(const std::string& prefix) const { return Has(platform::LogType::Error, prefix); }
    // A line of that type holds `part` anywhere.
    bool Contains(platform::LogType type, const std::string& part) const;

private:
    int _id = 0;
    bool _quiet = false;
};

}  // namespace testsupport
