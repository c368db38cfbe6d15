/*
 * Subscribes to the log for the object's lifetime and stores each line with its type, so that the
 * queries can search them afterwards.
 */
#include "support/LogCapture.h"

namespace testsupport {

LogCapture::LogCapture(Echo echo) : _quiet(echo == kQuiet) {
    if (_quiet) platform::Log::SetEcho(false);
    // The callback holds `this`, so the destructor must unsubscribe, and the object cannot be
    // copied.
    _id = platform::Log::Subscribe(
        [this](const std::string& message, const std::string&, platform::LogType type) {
            lines.push_back({type, message});
        });
}

LogCapture::~LogCapture() {
    platform::Log::Unsubscribe(_id);
    if (_quiet) platform::Log::SetEcho(true);
}

int LogCapture::Count(platform::LogType type) const {
    int n = 0;
    for (const Line& line : lines) n += line.type == type;
    return n;
}

bool LogCapture::Has(platform::LogType type, const std::string& prefix) const {
    // rfind with position 0 can match only at the start, so this is a prefix test; an empty prefix
    // matches any line of the type.
    for (const Line& line : lines)
        if (line.type == type && line.message.rfind(prefix, 0) == 0) return true;
    return false;
}

bool LogCapture::Contains(platform::LogType type, const std::string& part) const {
    for (const Line& line : lines)
        if (line.type == type && line.message.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace testsupport
