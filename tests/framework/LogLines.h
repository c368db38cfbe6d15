#pragma once
// Collects log lines of one test, to check the texts a behaviour must log.
#include <string>
#include <vector>

#include "platform/core/Log.h"

class LogLines {
public:
    LogLines() {
        _id = platform::Log::Subscribe(
            [this](const std::string& m, const std::string&, platform::LogType t) {
                lines.push_back({t, m});
            });
    }
    ~LogLines() { platform::Log::Unsubscribe(_id); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // True when a line of that type starts with `text`.
    bool Has(platform::LogType type, const std::string& text) const {
        for (const auto& l : lines)
            if (l.type == type && l.text.rfind(text, 0) == 0) return true;
        return false;
    }
    bool HasInfo(const std::string& text) const { return Has(platform::LogType::Info, text); }
    bool HasError(const std::string& text) const { return Has(platform::LogType::Error, text); }

    struct Line {
        platform::LogType type;
        std::string text;
    };
    std::vector<Line> lines;

private:
    int _id = 0;
};
