/*
 * Subscribes a callback to the platform log that appends to lines, and ends the subscription in
 * the destructor before echo is turned on again.
 */
#pragma once
// Collects the log lines written while it lives, with echo to stderr off.
#include <string>
#include <vector>

#include "platform/core/Log.h"

class CapturedLog {
public:
    CapturedLog() {
        platform::Log::SetEcho(false);
        _id = platform::Log::Subscribe(
            [this](const std::string& message, const std::string&, platform::LogType type) {
                lines.push_back({type, message});
            });
    }
    ~CapturedLog() {
        platform::Log::Unsubscribe(_id);
        platform::Log::SetEcho(true);
    }
    // The callback captures this, so a copy would receive no new lines and would unsubscribe the
    // same id a second time.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    int Count(platform::LogType type) const {
        int n = 0;
        for (const auto& line : lines) n += line.type == type;
        return n;
    }

    struct Line {
        platform::LogType type;
        std::string message;
    };
    std::vector<Line> lines;

private:
    int _id = 0;
};
