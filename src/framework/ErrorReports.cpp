/*
 * Turns logged exceptions into analytics events. Start subscribes to the log, OnLogReceived
 * filters the lines and guards against re-entry, and Report splits the stack trace, logs a summary
 * and queues the event. The analytics object is not owned and must stay valid while the
 * subscription lasts.
 */
#include "framework/ErrorReports.h"

#include <optional>
#include <vector>

#include "framework/AnalyticsWrapper.h"
#include "framework/SystemAnalytics.h"

namespace vantu {
namespace {
using Param = AnalyticsWrapper::Param;
}

void ErrorReports::Start(SystemAnalytics* analytics) {
    _analytics = analytics;
    // A second Start only switches the analytics target; zero means not subscribed.
    if (_subscription) return;
    _subscription = platform::Log::Subscribe(
        [this](const std::string& m, const std::string& t, platform::LogType type) {
            OnLogReceived(m, t, type);
        });
}

void ErrorReports::Stop() {
    if (_subscription) platform::Log::Unsubscribe(_subscription);
    _subscription = 0;
}

void ErrorReports::OnLogReceived(const std::string& logString, const std::string& stackTrace,
                                 platform::LogType type) {
    if (type != platform::LogType::Exception || _inException) return;
    _inException = true;
    // Swallowing whatever is thrown keeps it away from the code that logged, and makes sure the
    // flag is cleared below.
    try {
        Report(logString, stackTrace);
    } catch (...) {
    }
    _inException = false;
}

void ErrorReports::Report(const std::string& logString, const std::string& stackTrace) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < stackTrace.size()) {
        while (at < stackTrace.size() && stackTrace[at] == '\n') ++at;
        if (at >= stackTrace.size()) break;
        // With seven pieces taken, the rest goes into the eighth uncut. For ten lines, trace1 to
        // trace7 hold one line each and trace8 holds the last three with their line breaks.
        if (pieces.size() == 7) {
            pieces.push_back(stackTrace.substr(at));
            break;
        }
        const size_t end = stackTrace.find('\n', at);
        pieces.push_back(
            stackTrace.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? stackTrace.size() : end + 1;
    }
    std::vector<Param> params{Param(std::string("message"), std::optional<std::string>(logString))};
    std::string text = "SystemService: exception sent to analytics: " + logString + "\n";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = "trace" + std::to_string(i + 1);
        params.emplace_back(name, std::optional<std::string>(pieces[i]));
        text += "\t" + name + ": " + pieces[i] + "\n";
    }
    // Logged as an error, not an exception, so the filter in OnLogReceived ignores it.
    platform::Log::Error(text);
    // Without a wrapper the report still reaches the log, and only the event is left out.
    if (AnalyticsWrapper* analytics = _analytics ? _analytics->wrapper() : nullptr)
        analytics->AddEvent(std::optional<std::string>("qz_exception"), std::move(params));
}

}  // namespace vantu
