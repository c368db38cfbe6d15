#pragma once
// The system service's side of analytics: the wrapper and its file writer, the start with
// the test groups as user properties, named events and the level events.
#include <memory>
#include <optional>
#include <string>

#include "framework/PlayTimer.h"

namespace vantu {

class AnalyticsWrapper;
class FileWriter;
class SystemRecord;

class SystemAnalytics {
public:
    SystemAnalytics();
    ~SystemAnalytics();

    // Makes the writer and the wrapper; events before it are dropped.
    void Create();
    // Starts the wrapper and tells it each test group as "test_group_<slot>".
    void Initialize(const SystemRecord* record, bool isInChina);

    // An event by name (none for an empty name), logged.
    void Send(const std::optional<std::string>& eventName);
    // The same with one text parameter "<name>_arg".
    void Send(const std::optional<std::string>& eventName, const std::string& arg);
    // An event by name, not logged.
    void Add(const char* eventName);
    void LevelStart(double totalPlayTime);
    void LevelMeasured(const PlayTimer::Level& level, double totalPlayTime, bool failed);

    AnalyticsWrapper* wrapper() const { return _analytics.get(); }
    FileWriter* fileWriter() const { return _fileWriter.get(); }
    void Flush();

private:
    std::unique_ptr<FileWriter> _fileWriter;
    std::unique_ptr<AnalyticsWrapper> _analytics;
};

}  // namespace vantu
