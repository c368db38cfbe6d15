/*
 * Gathers a run's level events by listening to the log instead of being called by the game. The
 * constructor subscribes and passes Info messages with the unscaled time to OnLog, which matches
 * their prefixes and files an index and time in one of four lists, or counts an endless run.
 * ToJson turns those into the report. The subscription holds this object's address, so the
 * destructor has to end it.
 */
#include "app/RunStats.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tumblix {

RunStats::RunStats() {
    _subscription = platform::Log::Subscribe(
        [this](const std::string& message, const std::string&, platform::LogType type) {
            if (type == platform::LogType::Info) OnLog(message, platform::Time::unscaledTime());
        });
}

RunStats::~RunStats() { platform::Log::Unsubscribe(_subscription); }

// Index is set only when a number follows the prefix; text after the digits is ignored.
bool RunStats::IndexAfter(const std::string& message, const std::string& prefix, int& index) {
    if (message.compare(0, prefix.size(), prefix) != 0) return false;
    const char* start = message.c_str() + prefix.size();
    char* end = nullptr;
    long v = std::strtol(start, &end, 10);
    if (end == start) return false;
    index = static_cast<int>(v);
    return true;
}

void RunStats::OnLog(const std::string& message, float now) {
    int index = 0;
    // This line has no space after LevelStart, so the numbered prefix below cannot match it.
    if (message.rfind("SendEvent: LevelStartInfinity", 0) == 0) {
        ++_endlessRuns;
    } else if (IndexAfter(message, "SendEvent: LevelStart ", index)) {
        _started.push_back({index, now});
    } else if (IndexAfter(message, "SendEvent: LevelEnd ", index)) {
        _cleared.push_back({index, now});
        std::fprintf(stderr, "level %d cleared at %.1f s\n", index + 1, now);
    } else if (message.rfind("AutoPlayer: no headway", 0) == 0) {
        // The message is not searched for an index; the level started last is taken, or 0 before a
        // start.
        int current = _started.empty() ? 0 : _started.back().index;
        _retried.push_back({current, now});
        std::fprintf(stderr, "level %d retried at %.1f s\n", current + 1, now);
    } else if (IndexAfter(message, "SendEvent: LevelFail ", index)) {
        _failed.push_back({index, now});
        std::fprintf(stderr, "level %d failed at %.1f s\n", index + 1, now);
    }
}

nlohmann::json RunStats::ToJson() const {
    auto list = [](const std::vector<Entry>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const Entry& e : v) a.push_back({{"index", e.index}, {"time", e.time}});
        return a;
    };
    return {{"levelsStarted", list(_started)},
            {"levelsCleared", list(_cleared)},
            {"levelsFailed", list(_failed)},
            {"levelsRetried", list(_retried)},
            {"endlessRuns", _endlessRuns}};
}

}  // namespace tumblix
