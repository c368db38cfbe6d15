/*
 * Passes each log call through one function that counts it, echoes it and hands it to the
 * subscribers. The process shares one state object: a mutex guards its settings and subscriber
 * list, while the counters are atomic. Echoing happens with the mutex held, but subscribers are
 * called after it is released, from a copied list. A flag marks a delivery in progress, and
 * messages logged meanwhile are counted and echoed but not delivered.
 */
#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/StackTrace.h"

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Subscriber>> subscribers;
    int nextId = 1;
    bool echo = true;
    LogType minEcho = LogType::Info;
    Log::EchoWriter writer;
    // Indexed by the numeric value of LogType, so a new type needs a larger array.
    std::atomic<int> counts[4] = {0, 0, 0, 0};
    bool dispatching = false;
};

LogState& State() {
    // Built on first use, so logging works even from static initializers that run before this
    // file's own.
    static LogState state;
    return state;
}

void Emit(const std::string& message, const std::string& trace, LogType type) {
    LogState& s = State();
    s.counts[static_cast<int>(type)]++;
    std::vector<Log::Subscriber> subs;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Compares enumerator values, so LogType must stay ordered from least to most severe.
        if (s.echo && static_cast<int>(type) >= static_cast<int>(s.minEcho)) {
            if (s.writer) {
                std::string line = std::string("[") + Log::TypeName(type) + "] " + message;
                if (type == LogType::Exception && !trace.empty()) line += "\n" + trace;
                // The writer runs under the mutex, so it must not call back into logging or the
                // setters. What it throws is dropped, so a failing console can't break the caller.
                try {
                    s.writer(type, line);
                } catch (...) {
                }
            } else {
                std::fprintf(stderr, "[%s] %s\n", Log::TypeName(type), message.c_str());
                if (type == LogType::Exception && !trace.empty())
                    std::fprintf(stderr, "%s\n", trace.c_str());
            }
        }
        // A subscriber that logs must not recurse into itself.
        if (s.dispatching) return;
        // Copied so that the calls below run unlocked; a subscriber may then log, subscribe or
        // unsubscribe without deadlocking on the mutex.
        for (auto& [id, sub] : s.subscribers) subs.push_back(sub);
        s.dispatching = true;
    }
    for (auto& sub : subs) {
        // One throwing subscriber must not keep the message from the rest, or leave dispatching
        // set, which would stop all later deliveries.
        try {
            sub(message, trace, type);
        } catch (...) {
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.dispatching = false;
}

}  // namespace

void Log::Info(const std::string& m) { Emit(m, "", LogType::Info); }
void Log::Warning(const std::string& m) { Emit(m, "", LogType::Warning); }
void Log::Error(const std::string& m) { Emit(m, "", LogType::Error); }

void Log::Exception(const std::exception& e, const std::string& context) {
    // Gives the dynamic type of e, since std::exception is polymorphic; the spelling of the name
    // depends on the compiler.
    std::string kind = typeid(e).name();
    std::string msg = kind + ": " + e.what();
    if (!context.empty()) msg = context + ": " + msg;
    Emit(msg, CurrentStackTrace(1), LogType::Exception);
}

void Log::Exception(const std::string& message, const std::string& context) {
    std::string msg = "Exception: " + message;
    if (!context.empty()) msg = context + ": " + msg;
    Emit(msg, CurrentStackTrace(1), LogType::Exception);
}

int Log::Subscribe(Subscriber subscriber) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    int id = s.nextId++;
    s.subscribers.emplace_back(id, std::move(subscriber));
    return id;
}

// A delivery already under way works on its own copy, so the subscriber may still be called once
// after this returns.
void Log::Unsubscribe(int id) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.subscribers, [id](const auto& p) { return p.first == id; });
}

void Log::SetEcho(bool echo) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().echo = echo;
}

void Log::SetEchoWriter(EchoWriter writer) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().writer = std::move(writer);
}

void Log::SetMinimumEchoLevel(LogType type) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().minEcho = type;
}

int Log::Count(LogType type) { return State().counts[static_cast<int>(type)]; }

void Log::ResetCounts() {
    for (auto& c : State().counts) c = 0;
}

const char* Log::TypeName(LogType type) {
    switch (type) {
        case LogType::Info: return "info";
        case LogType::Warning: return "warning";
        case LogType::Error: return "error";
        case LogType::Exception: return "exception";
    }
    return "?";
}

}  // namespace platform
