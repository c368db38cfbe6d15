// Level measurement, custom events, vibration errors and the no-connection window's
// texts and fade.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ServiceFrames.h"
#include "TempDataDir.h"
#include "framework/NoConnectionWindow.h"
#include "framework/SystemService.h"
#include "framework/Vibrator.h"
#include "platform/core/GameObject.h"
#include "platform/render/QualitySettings.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/JsonLines.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "support/LogCapture.h"

using platform::ServiceSettings;
using vantu::SystemService;

namespace {

// The scene owned by frames holds the service, so the service pointer is valid only until
// TearDown. Events are checked through the file that analytics writes, not through a stub.
class SystemServiceEventsTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        platform::QualitySettings::SetPresets({{"Low", 512, 1, 1}, {"High", 2048, 1, 1}}, 0);
        frames = std::make_unique<ServiceFrames>();
        service = frames->scene.CreateObject("System")->AddComponent<SystemService>();
        // The vibrator is one shared instance. It is reset before and after each test so that an
        // OnError callback, which may refer to a finished test's locals, does not stay behind.
        vantu::Vibrator::ResetInstance();
    }
    void TearDown() override {
        frames.reset();
        vantu::Vibrator::ResetInstance();
        TempDataDir::TearDown();
    }
    void Start() {
        service->ManualStart({}, nullptr);
        frames->Run(2);
    }
    // Returns a JSON null when the file holds no event yet.
    nlohmann::json LastEvent() {
        nlohmann::json last;
        for (auto& l : platform::JsonLines::Read(platform::AnalyticsService::EventsFile()))
            if (l["kind"] == "event") last = l;
        return last;
    }
    // Parameters are stored as a list of name and value pairs, so the list is searched by name. A
    // missing name gives null, and get<double>() on that throws, which fails the test. The event
    // passed in must have a "parameters" entry, as a const lookup of an absent key is undefined.
    static nlohmann::json Param(const nlohmann::json& e, const std::string& name) {
        for (auto& p : e["parameters"])
            if (p["name"] == name) return p["value"];
        return nullptr;
    }
    std::unique_ptr<ServiceFrames> frames;
    SystemService* service = nullptr;
};

TEST_F(SystemServiceEventsTest, LevelTimesLeaveOutTheSuspensionAndGoToAnalytics) {
    Start();
    service->saveData()->totalPlayTime = 100;
    service->OnLevelStart();
    auto start = LastEvent();
    EXPECT_EQ(start["name"], "level_start");
    EXPECT_DOUBLE_EQ(Param(start, "total_play_time").get<double>(), 100);

    frames->Run(300);
    service->OnApplicationPause(true);
    // Moving the clock without running frames imitates the app being suspended. The level then
    // lasts 300 + 300 frames at 60 per second, which is 10 s, and these 30 s must not be in it.
    frames->clock += 30;  // suspended: no frames
    // A repeated pause must not move the start of the suspension. If it did, the 30 s already
    // passed would count as play and the level would last 40 s.
    service->OnApplicationPause(true);
    service->OnApplicationPause(false);
    frames->Run(300);
    testsupport::LogCapture log;
    service->OnLevelEnd();
    EXPECT_TRUE(log.HasInfo("LevelEnd: t=10.000 avgFrameTime=16.67"));
    auto end = LastEvent();
    EXPECT_EQ(end["name"], "level_end");
    EXPECT_NEAR(Param(end, "level_time").get<double>(), 10, 1e-3);
    EXPECT_NEAR(Param(end, "avg_frame_time").get<double>(), 1.0 / 60, 1e-5);
    // The 100 s set at the start plus the 10 s level.
    EXPECT_NEAR(Param(end, "total_play_time").get<double>(), 110, 1e-3);

    // Passing false keeps the start out of analytics but still begins the measurement, so the
    // failure after 60 frames reports 1 s and sends its own event.
    service->OnLevelStart(false);
    frames->Run(60);
    service->OnLevelFail();
    EXPECT_TRUE(log.HasInfo("LevelFail: t=1.000"));
    EXPECT_EQ(LastEvent()["name"], "qz_level_fail");
    EXPECT_EQ(LastEvent()["parameters"].size(), 3u);
    const size_t lines = platform::JsonLines::Read(platform::AnalyticsService::EventsFile()).size();
    service->OnLevelStart(false);
    service->OnLevelEnd(false);
    // The number of lines in the file is compared, not the last event, so a line of any kind would
    // be noticed.
    EXPECT_EQ(platform::JsonLines::Read(platform::AnalyticsService::EventsFile()).size(), lines);
}

TEST_F(SystemServiceEventsTest, CustomEventsWithAndWithoutTheArgument) {
    Start();
    testsupport::LogCapture log;
    service->SendAnalyticsEvent(std::string("tapped"));
    EXPECT_EQ(LastEvent()["name"], "tapped");
    EXPECT_TRUE(LastEvent()["parameters"].empty());
    service->SendAnalyticsEvent(std::string("shown"), "normal");
    // The argument travels as a parameter named after the event with "_arg" appended.
    EXPECT_EQ(Param(LastEvent(), "shown_arg"), "normal");
    EXPECT_TRUE(log.HasInfo("SendAnalyticsEvent: shown  arg: normal"));
    const size_t lines = platform::JsonLines::Read(platform::AnalyticsService::EventsFile()).size();
    service->SendAnalyticsEvent(std::string(""));
    // Without a name there is nothing to send, even when an argument is given.
    service->SendAnalyticsEvent(std::nullopt, "x");
    EXPECT_EQ(platform::JsonLines::Read(platform::AnalyticsService::EventsFile()).size(), lines);
}

TEST_F(SystemServiceEventsTest, VibrationErrorsAreLoggedAndPassedOn) {
    Start();
    ASSERT_FALSE(service->HasVibrator());  // no device with rumble here
    std::vector<std::string> errors;
    vantu::Vibrator::Instance().OnError = [&](const std::string& e) { errors.push_back(e); };
    testsupport::LogCapture log;
    service->VibrateStrong();
    EXPECT_EQ(errors, (std::vector<std::string>{"no vibrator"}));
    EXPECT_TRUE(log.Has(platform::LogType::Exception, ""));
}

TEST_F(SystemServiceEventsTest, NoConnectionTextByLanguageAndFade) {
    auto* g = frames->scene.CreateObject("Window");
    auto* w = g->AddComponent<vantu::NoConnectionWindow>();
    w->frameRoot = frames->scene.CreateObject("Frame", g);
    w->blackScreen = g->AddComponent<platform::Image>();
    w->text = w->frameRoot->AddComponent<platform::Label>();
    w->Init(0);
    EXPECT_FALSE(w->visible());
    struct Case {
        const char* language;
        const char* text;
    } cases[] = {{"zh_CN", "读取数据失败\n请检查您的网络连接状态"},
                 {"zh_TW", "读取数据失败\n请检查您的网络连接状态"},
                 {"ja_JP", "データを読み込めません\n接続を確認してください"},
                 {"fr_FR", "Can't load data\nCheck your connection"}};
    // The text is chosen on each Show, so a language changed while the window is already up takes
    // effect at the next call. Both Chinese locales share one text, and French, which has none of
    // its own, falls back to English.
    for (const Case& c : cases) {
        ServiceSettings::Get().language = c.language;
        w->Show();
        EXPECT_EQ(w->text->text, c.text) << c.language;
    }
    ServiceSettings::Get().reachable = false;
    // The window is updated by hand here, so the frame time must be set before each update for the
    // fade to advance.
    for (int i = 0; i < 30; ++i) {
        platform::Time::BeginFrame(1.0f / 60);
        w->ManualUpdate();
    }
    EXPECT_GT(w->animCurrent, 0.99f);
    // One animation value from 0 to 1 drives both effects: the black screen ends half opaque and
    // the frame ends at a scale of 0.75.
    EXPECT_NEAR(w->blackScreen->color.w, 0.5f * w->animCurrent, 1e-3);
    EXPECT_NEAR(w->frameRoot->transform().localScale().x, 0.75f * w->animCurrent, 1e-2);
    w->Hide();
    // Each frame keeps 1 - 16 dt of the way; below 1/512 (about 21 frames at 60 fps) it is off.
    for (int i = 0; i < 18; ++i) {
        platform::Time::BeginFrame(1.0f / 60);
        w->ManualUpdate();
    }
    // At 60 fps each frame keeps about 0.733 of the value. After 18 frames 0.0038 is left, still
    // above 1/512 = 0.00195, and four more frames bring it down to about 0.0011.
    EXPECT_TRUE(w->visible()) << "still fading out";
    for (int i = 0; i < 4; ++i) {
        platform::Time::BeginFrame(1.0f / 60);
        w->ManualUpdate();
    }
    EXPECT_FALSE(w->visible());
    EXPECT_FALSE(w->blackScreen->enabled());
}

TEST(NoConnectionWindow, VersionNumbers) {
    struct Case {
        const char* text;
        std::optional<int> major, minor, patch;
    } cases[] = {{"1.12.3", 1, 12, 3},
                 {"v2.0", 2, 0, std::nullopt},
                 {"build 7 (3) rc10", 7, 3, 10},
                 {"", std::nullopt, std::nullopt, std::nullopt}};
    // Any characters that are not digits separate the numbers, so "build 7 (3) rc10" gives 7, 3
    // and 10. Parts that the text does not supply stay empty and do not become 0, as the missing
    // patch of "v2.0" shows.
    for (const Case& c : cases) {
        std::optional<int> a, b, p;
        vantu::NoConnectionWindow::ExtractVersionNumber(a, b, p, c.text);
        EXPECT_EQ(a, c.major) << c.text;
        EXPECT_EQ(b, c.minor) << c.text;
        EXPECT_EQ(p, c.patch) << c.text;
    }
    std::optional<int> n;
    // The letters before the number are skipped and 12 is read. The returned index 5 is one past
    // the dot that ended it, where a search for the next number can go on.
    EXPECT_EQ(vantu::NoConnectionWindow::ExtractNumber(n, "ab12.5", 0), 5);
    EXPECT_EQ(n, 12);
}

}  // namespace
