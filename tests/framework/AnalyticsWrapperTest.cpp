/*
 * Drives an analytics wrapper through start-up, queueing, parameter trimming and reading a cached
 * remote config. The event tests step frames with the fixture's runner, then read the written JSON
 * lines back in file order, so they check what was really sent and not just what was queued. The
 * wrapper needs both a started service and user properties before it sends. The config tests run
 * no frames: they pass a cache path to the constructor and query the getters straight away.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "ServiceFrames.h"
#include "TempDataDir.h"
#include "framework/AnalyticsWrapper.h"
#include "platform/core/MainThread.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/JsonLines.h"

using platform::AnalyticsService;
using platform::Log;
using platform::LogType;
using vantu::AnalyticsWrapper;
using Param = AnalyticsWrapper::Param;

namespace {

class AnalyticsWrapperTest : public ServiceFramesTest {
protected:
    std::vector<nlohmann::json> Lines() {
        return platform::JsonLines::Read(AnalyticsService::EventsFile());
    }
    // Joins kind and name, as in "event:first", so that one comparison covers both the content and
    // the order of the file.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& l : Lines())
            out.push_back(l["kind"].get<std::string>() + ":" + l["name"].get<std::string>());
        return out;
    }
    std::string WriteCache(const std::string& text) {
        const auto p = dir / "cache.json";
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // wrapper opens the path.
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(AnalyticsWrapperTest, EarlyEventsWaitForReadinessAndUserPropertiesThenGoInOrder) {
    AnalyticsWrapper a(nullptr);
    // Added before Initialize, so it must come out ahead of the app_open event that Initialize
    // brings.
    a.AddEvent(std::optional<std::string>("first"), {Param(std::string("n"), int64_t{1})});
    a.Initialize(false, false);
    a.AddEvent(AnalyticsWrapper::EventType::LevelStart,
               {Param(Param::Type::Index, int64_t{3}), Param(Param::Type::LevelName, "Level3")});
    frames->Run(2);  // the service is ready, but no user properties yet
    EXPECT_TRUE(a.AnalyticsReady());
    EXPECT_TRUE(Lines().empty());
    a.SetUserProperty({{"test_group_0", "SubmergedBall_on"}});
    // The property is written first although it was set last; the three held events follow in the
    // order they were added.
    EXPECT_EQ(Names(), (std::vector<std::string>{"user_property:test_group_0", "event:first",
                                                 "event:app_open", "event:level_start"}));
    // Copied by value, because the vector returned by Lines() is gone after this statement. Index
    // 3 is level_start, after the property, first and app_open.
    const auto start = Lines()[3]["parameters"];
    EXPECT_EQ(start[0]["name"], "index");
    EXPECT_EQ(start[0]["type"], "int");
    EXPECT_EQ(start[1]["name"], "level_name");
    EXPECT_EQ(start[1]["value"], "Level3");
    a.AddEvent(std::optional<std::string>("later"));  // sent at once now
    EXPECT_EQ(Names().back(), "event:later");
}

TEST_F(AnalyticsWrapperTest, ChinaUnavailableAndFailedStartDropEverything) {
    // Mode 0 passes true as Initialize's second argument, mode 1 makes the service unavailable and
    // mode 2 makes its start throw. The settings are reloaded on each pass so that one mode's flag
    // does not leak into the next.
    for (int mode = 0; mode < 3; ++mode) {
        std::filesystem::remove(AnalyticsService::EventsFile());
        platform::ServiceSettings::Reload();
        if (mode == 1) platform::ServiceSettings::Get().analyticsAvailable = false;
        if (mode == 2) platform::ServiceSettings::Get().analyticsStartThrows = true;
        AnalyticsWrapper a(nullptr);
        a.Initialize(false, mode == 0);
        // Properties are supplied so that their absence cannot be why nothing is sent.
        a.SetUserProperty({{"p", "v"}});
        frames->Run(2);
        a.AddEvent(std::optional<std::string>("dropped"));
        EXPECT_FALSE(a.AnalyticsReady()) << mode;
        EXPECT_FALSE(a.AnalyticsInitializing()) << mode;
        EXPECT_TRUE(Lines().empty()) << mode;
    }
}

TEST_F(AnalyticsWrapperTest, ParameterTextsAreCutAt99Utf16Units) {
    EXPECT_EQ(Param(std::string("p"), std::string(150, 'x')).stringValue.size(), 99u);
    EXPECT_EQ(Param(std::string("p"), std::string(98, 'x')).stringValue.size(), 98u);
    std::string accents;
    for (int i = 0; i < 120; ++i) accents += "é";
    // Each "é" is one UTF-16 unit but two UTF-8 bytes, so 120 of them are cut to 99 characters,
    // which is 198 bytes.
    EXPECT_EQ(Param(std::string("p"), accents).stringValue.size(), 99u * 2);
    // A character outside the basic plane counts two units and is never split.
    std::string emoji = std::string(98, 'x') + "\xF0\x9F\x98\x80";
    // 98 letters plus the two units of the emoji make 100, one over the limit, so the whole emoji
    // goes and 98 units remain.
    EXPECT_EQ(Param(std::string("p"), emoji).stringValue, std::string(98, 'x'));
    EXPECT_EQ(Param(std::string("p"), std::optional<std::string>()).stringValue, "");
}

TEST_F(AnalyticsWrapperTest, ErrorEventsAndNamelessEvents) {
    AnalyticsWrapper a(nullptr);
    a.Initialize(false, false);
    // An empty set still counts as having set the user properties, so the queue is released.
    a.SetUserProperty({});
    frames->Run(2);
    // An error without text is still sent, with an empty "arg", while an event without a name is
    // dropped and does not stay in the queue.
    a.AddErrorEvent(std::nullopt);
    a.AddEvent(std::optional<std::string>(), {Param(std::string("x"), int64_t{1})});
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);  // app open and the error
    EXPECT_EQ(lines[1]["name"], "qz_error");
    EXPECT_EQ(lines[1]["parameters"][0]["name"], "arg");
    EXPECT_EQ(lines[1]["parameters"][0]["value"], "");
    EXPECT_EQ(a.queuedCount(), 0u);
}

TEST_F(AnalyticsWrapperTest, CachedConfigGetters) {
    const std::string path = WriteCache(R"({"overrideEnabled":false,"items":[
        {"key":"neg","stringValue":"-5"},{"key":"frac","stringValue":"1.5"},
        {"key":"int","stringValue":"42"},{"key":"big","stringValue":"4294967298"},
        {"key":"on","stringValue":"TRUE"},{"key":"off","stringValue":"false"},
        {"key":"yes","stringValue":"yes"},{"key":"text","stringValue":"hello"}]})");
    AnalyticsWrapper a(nullptr, path);
    EXPECT_TRUE(a.RemoteConfigReady());
    // The default 7 is for an absent key. A key that is present with a negative or fractional text
    // gives 0 instead.
    EXPECT_EQ(a.GetConfigInt("neg", 7), 0);
    EXPECT_EQ(a.GetConfigInt("frac", 7), 0);
    EXPECT_EQ(a.GetConfigInt("int", 7), 42);
    // 4294967298 is 2^32 + 2, which leaves 2.
    EXPECT_EQ(a.GetConfigInt("big", 7), 2);  // low 32 bits
    EXPECT_EQ(a.GetConfigInt("absent", 7), 7);
    EXPECT_FLOAT_EQ(a.GetConfigFloat("int", 1), 42);
    // The float getter treats "1.5" as the int getter does: 0, neither 1.5 nor the default.
    EXPECT_FLOAT_EQ(a.GetConfigFloat("frac", 1), 0);
    EXPECT_TRUE(a.GetConfigBool("on", false));
    EXPECT_FALSE(a.GetConfigBool("off", true));
    // "yes" is neither true nor false, so the caller's default comes back both times.
    EXPECT_TRUE(a.GetConfigBool("yes", true));
    EXPECT_FALSE(a.GetConfigBool("yes", false));
    EXPECT_EQ(a.GetConfigString("text"), "hello");
    EXPECT_EQ(a.GetConfigString("absent"), std::nullopt);
}

TEST_F(AnalyticsWrapperTest, MissingAndBrokenCachesLeaveConfigEmpty) {
    AnalyticsWrapper missing(nullptr, (dir / "none" / "cache.json").string());
    EXPECT_EQ(Log::Count(LogType::Warning), 1);
    EXPECT_FALSE(missing.RemoteConfigReady());
    // Three ways to be broken: JSON cut short, a root that is an array, and "items" as an object
    // instead of an array. Each logs one exception, whereas a missing file logs only a warning.
    for (const char* text : {"{\"items\":[", "[1]", "{\"items\":{\"a\":1}}"}) {
        Log::ResetCounts();
        AnalyticsWrapper broken(nullptr, WriteCache(text));
        EXPECT_EQ(Log::Count(LogType::Exception), 1) << text;
        EXPECT_TRUE(broken.config().empty());
    }
}

}  // namespace
