#pragma once
// The game's log: fixed English texts followed by values. Subscribers (the system
// service forwards exceptions to analytics) get the message, a trace and the type.
#include <exception>
#include <functional>
#include <string>

namespace platform {

enum class LogType { Info, Warning, Error, Exception };

class Log {
public:
    using Subscriber = std::function<void(const std::string& message, const std::string& trace,
                                          LogType type)>;

    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    // An error caught where it happened; the message names the exception's kind.
    static void Exception(const std::exception& e, const std::string& context = "");
    static void Exception(const std::string& message, const std::string& context = "");

    // Returns an id for Unsubscribe.
    static int Subscribe(Subscriber subscriber);
    static void Unsubscribe(int id);

    // Where lines go: stderr by default; tests may silence it.
    static void SetEcho(bool echo);
    // Takes the echoed lines in place of stderr (the browser's console, by level); a line
    // is "[type] message", an exception's with its trace on the lines after. Null: stderr.
    using EchoWriter = std::function<void(LogType type, const std::string& line)>;
    static void SetEchoWriter(EchoWriter writer);
    static void SetMinimumEchoLevel(LogType type);

    // Counts since start, for tests and the soak's error report.
    static int Count(LogType type);
    static void ResetCounts();

    static const char* TypeName(LogType type);
};

}  // namespace platform
