#pragma once
// Stand-in for the analytics service: becomes available asynchronously (the dependency
// check answers on the main thread next frame) and writes every user property and event
// as one JSON line to "analytics/events.jsonl" in the data folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class AnalyticsService {
public:
    enum class DependencyStatus {
        Available,
        UnavailableDisabled,
        UnavailableMissing,
        UnavailableOther
    };

    struct Parameter {
        enum class Kind { Int, Float, String };
        Parameter(std::string n, int64_t v) : name(std::move(n)), kind(Kind::Int), intValue(v) {}
        Parameter(std::string n, double v) : name(std::move(n)), kind(Kind::Float), floatValue(v) {}
        Parameter(std::string n, std::string v)
            : name(std::move(n)), kind(Kind::String), stringValue(std::move(v)) {}
        std::string name;
        Kind kind;
        int64_t intValue = 0;
        double floatValue = 0;
        std::string stringValue;
    };

    static constexpr const char* EventAppOpen = "app_open";
    static constexpr const char* EventLevelStart = "level_start";
    static constexpr const char* EventLevelEnd = "level_end";
    static constexpr const char* ParameterIndex = "index";
    static constexpr const char* ParameterLevelName = "level_name";

    // The continuation runs on the main thread at the next frame. Throws when the settings
    // ask the start to fail.
    static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);
    static const char* StatusName(DependencyStatus s);

    static void SetUserProperty(const std::string& name, const std::string& value);
    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);

    static std::filesystem::path EventsFile();
};

}  // namespace platform
