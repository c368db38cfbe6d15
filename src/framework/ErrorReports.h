#pragma once
// Exceptions logged anywhere go to analytics as "qz_exception" with their stack trace cut
// into at most eight pieces.
#include <string>

#include "platform/core/Log.h"

namespace vantu {

class SystemAnalytics;

class ErrorReports {
public:
    ErrorReports() = default;
    ErrorReports(const ErrorReports&) = delete;
    ErrorReports& operator=(const ErrorReports&) = delete;
    ~ErrorReports() { Stop(); }

    // Listens to the log from now on (once), reporting through `analytics`.
    void Start(SystemAnalytics* analytics);
    void Stop();

    // One log line; only exceptions are reported, and none raised while reporting one.
    void OnLogReceived(const std::string& logString, const std::string& stackTrace,
                       platform::LogType type);

private:
    void Report(const std::string& logString, const std::string& stackTrace);

    SystemAnalytics* _analytics = nullptr;
    int _subscription = 0;
    bool _inException = false;
};

}  // namespace vantu
