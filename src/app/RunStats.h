#pragma once
// What a headless run reports: the level starts, clears and failures with their indices
// and times, taken from the hub's report log lines, and the endless best score.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tumblix {

class RunStats {
public:
    struct Entry {
        int index = 0;
        float time = 0;  // simulated seconds since the run began
    };

    RunStats();
    ~RunStats();
    RunStats(const RunStats&) = delete;
    RunStats& operator=(const RunStats&) = delete;

    // Feeds one log line; public so tests can drive it.
    void OnLog(const std::string& message, float now);

    const std::vector<Entry>& started() const { return _started; }
    const std::vector<Entry>& cleared() const { return _cleared; }
    const std::vector<Entry>& failed() const { return _failed; }
    // Runs the autoplayer gave up on and restarted with the retry button.
    const std::vector<Entry>& retried() const { return _retried; }
    int endlessRuns() const { return _endlessRuns; }

    nlohmann::json ToJson() const;

private:
    static bool IndexAfter(const std::string& message, const std::string& prefix, int& index);

    int _subscription = 0;
    std::vector<Entry> _started, _cleared, _failed, _retried;
    int _endlessRuns = 0;
};

}  // namespace tumblix
