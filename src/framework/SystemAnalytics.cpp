/*
 * Turns game events into calls on the analytics wrapper, which writes through a file writer owned
 * here. Create must come first: Initialize uses the wrapper unchecked, while the event methods do
 * nothing without it. Initialize then passes on the drawn test groups, and Flush pushes out what
 * the writer holds.
 */
#include "framework/SystemAnalytics.h"

#include <utility>
#include <vector>

#include "framework/AnalyticsWrapper.h"
#include "framework/FileWriter.h"
#include "framework/SystemRecord.h"
#include "platform/core/Log.h"

namespace vantu {
namespace {
using Param = AnalyticsWrapper::Param;
}

SystemAnalytics::SystemAnalytics() = default;
SystemAnalytics::~SystemAnalytics() = default;

void SystemAnalytics::Create() {
    _fileWriter = std::make_unique<FileWriter>();
    // The wrapper gets a plain pointer to the writer, so the writer is made first. It is also the
    // earlier member, so it is destroyed after the wrapper.
    _analytics = std::make_unique<AnalyticsWrapper>(_fileWriter.get());
}

void SystemAnalytics::Initialize(const SystemRecord* record, bool isInChina) {
    _analytics->Initialize(false, isInChina);
    std::vector<std::pair<std::string, std::string>> pairs;
    if (record && record->testGroupValues) {
        const auto& values = *record->testGroupValues;
        // The slot is the position in the list: values {"on", "b"} become test_group_0 = "on" and
        // test_group_1 = "b".
        for (size_t slot = 0; slot < values.size(); ++slot)
            pairs.emplace_back("test_group_" + std::to_string(slot), values[slot]);
    }
    _analytics->SetUserProperty(std::move(pairs));
}

void SystemAnalytics::Send(const std::optional<std::string>& eventName) {
    if (!eventName || eventName->empty() || !_analytics) return;
    _analytics->AddEvent(eventName, {});
    platform::Log::Info("SendAnalyticsEvent: " + *eventName);
}

void SystemAnalytics::Send(const std::optional<std::string>& eventName, const std::string& arg) {
    if (!eventName || eventName->empty() || !_analytics) return;
    _analytics->AddEvent(eventName, {Param(*eventName + "_arg", std::optional<std::string>(arg))});
    platform::Log::Info("SendAnalyticsEvent: " + *eventName + "  arg: " + arg);
}

// A std::string is built from eventName, so it must not be null.
void SystemAnalytics::Add(const char* eventName) {
    if (_analytics) _analytics->AddEvent(std::optional<std::string>(eventName), {});
}

void SystemAnalytics::LevelStart(double totalPlayTime) {
    if (_analytics)
        _analytics->AddEvent(AnalyticsWrapper::EventType::LevelStart,
                             {Param(std::string("total_play_time"), totalPlayTime)});
}

void SystemAnalytics::LevelMeasured(const PlayTimer::Level& level, double totalPlayTime,
                                    bool failed) {
    if (!_analytics) return;
    const float t = level.seconds;
    const int n = level.frames;
    // The average is in seconds per frame: 30 s over 1200 frames gives 0.025. With no frames it is
    // sent as 0.0 rather than dividing by zero.
    std::vector<Param> params{
        Param(std::string("level_time"), static_cast<double>(t)),
        Param(std::string("avg_frame_time"), n > 0 ? static_cast<double>(t / static_cast<float>(n)) : 0.0),
        Param(std::string("total_play_time"), totalPlayTime)};
    if (failed)
        _analytics->AddEvent(std::optional<std::string>("qz_level_fail"), std::move(params));
    else
        _analytics->AddEvent(AnalyticsWrapper::EventType::LevelEnd, std::move(params));
}

void SystemAnalytics::Flush() {
    if (_fileWriter) _fileWriter->Flush();
}

}  // namespace vantu
