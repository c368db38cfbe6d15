/*
 * Answers the dependency check from the settings and turns user properties and events into JSON
 * lines. Line builds the part that both share, the caller adds its value or parameters, and
 * JsonLines appends the result to the events file. Logging does not depend on the check having
 * been made or on its answer.
 */
#include "platform/services/AnalyticsService.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/MainThread.h"
#include "platform/core/Time.h"
#include "platform/services/JsonLines.h"
#include "platform/services/ServiceSettings.h"
#include "platform/store/DataFolder.h"

namespace platform {
namespace {
// The time counts from startup, so it orders lines within one run but not across runs.
nlohmann::json Line(const char* kind, const std::string& name) {
    return {{"time", Time::realtimeSinceStartup()}, {"kind", kind}, {"name", name}};
}
}  // namespace

std::filesystem::path AnalyticsService::EventsFile() {
    return DataFolder::Path() / "analytics" / "events.jsonl";
}

void AnalyticsService::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
    const ServiceSettings& s = ServiceSettings::Get();
    // Thrown to the caller before anything is posted, so the continuation doesn't run in this
    // case.
    if (s.analyticsStartThrows)
        throw std::runtime_error("analytics dependency check could not start");
    const DependencyStatus status =
        s.analyticsAvailable ? DependencyStatus::Available : DependencyStatus::UnavailableMissing;
    // The status is captured by value at the call, so a settings change before the answer has no
    // effect.
    MainThread::Post([continuation = std::move(continuation), status] {
        if (continuation) continuation(status);
    });
}

const char* AnalyticsService::StatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        default:
            return "UnavailableOther";
    }
}

void AnalyticsService::SetUserProperty(const std::string& name, const std::string& value) {
    nlohmann::json j = Line("user_property", name);
    j["value"] = value;
    JsonLines::Append(EventsFile(), j);
}

void AnalyticsService::LogEvent(const std::string& name) { LogEvent(name, {}); }

void AnalyticsService::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    nlohmann::json j = Line("event", name);
    // Made an array explicitly, so an event without parameters writes [] and not null.
    nlohmann::json params = nlohmann::json::array();
    for (const Parameter& p : parameters) {
        // The type is written beside the value: index 3 becomes name "index", type "int", value 3.
        // Order and repeated names are kept, as the entries go into an array.
        nlohmann::json e = {{"name", p.name}};
        switch (p.kind) {
            case Parameter::Kind::Int:
                e["type"] = "int";
                e["value"] = p.intValue;
                break;
            case Parameter::Kind::Float:
                e["type"] = "float";
                e["value"] = p.floatValue;
                break;
            case Parameter::Kind::String:
                e["type"] = "string";
                e["value"] = p.stringValue;
                break;
        }
        params.push_back(std::move(e));
    }
    j["parameters"] = std::move(params);
    JsonLines::Append(EventsFile(), j);
}

}  // namespace platform
