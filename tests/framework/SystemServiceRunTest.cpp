/*
 * Runs the service in a scene of its own and checks what it decides while a game is running:
 * render resolution and multisampling, vibration, connection loss, review requests, exception
 * events and the hidden tap password. The fixture sets a 1080 x 2340 screen at 400 dpi, on which
 * the expected sizes depend. Tests set their service options first, then call Start, then move
 * time either by running frames or by advancing the clock directly. Results are read from the
 * service's save data, from the shared platform state and from the analytics events file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "ServiceFrames.h"
#include "TempDataDir.h"
#include "framework/AdService.h"
#include "framework/AnalyticsWrapper.h"
#include "framework/HiddenCommand.h"
#include "framework/NoConnectionWindow.h"
#include "framework/SystemService.h"
#include "framework/Vibrator.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/JsonLines.h"
#include "platform/services/StoreReviewPrompt.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"

using platform::QualitySettings;
using platform::Screen;
using platform::ServiceSettings;
using vantu::SystemService;

namespace {

// Start runs no frames here, unlike in a test that needs its events written, which has to run some
// itself. The service belongs to the scene in frames and goes away with it.
class SystemServiceRunTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        QualitySettings::SetPresets(
            {{"Low", 512, 1, 1}, {"Medium", 1024, 1, 1}, {"High", 2048, 1, 1}}, 1);
        Screen::SetSize(1080, 2340);
        Screen::SetDpi(400);
        frames = std::make_unique<ServiceFrames>();
        service = frames->scene.CreateObject("System")->AddComponent<SystemService>();
        vantu::Vibrator::ResetInstance();
    }
    void TearDown() override {
        frames.reset();
        Screen::SetSize(540, 960);
        Screen::SetDpi(96);
        TempDataDir::TearDown();
    }
    void Start() { service->ManualStart({}, nullptr); }
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        for (auto& l : platform::JsonLines::Read(platform::AnalyticsService::EventsFile()))
            if (l["kind"] == "event") out.push_back(l["name"]);
        return out;
    }
    std::unique_ptr<ServiceFrames> frames;
    SystemService* service = nullptr;
};

TEST_F(SystemServiceRunTest, ResolutionFromDpi) {
    Start();
    // The scale is the wanted dpi over the screen's 400. At 150 that would be 0.375 and a width of
    // 405, so it is raised until the shorter side is 480: 480 / 1080 = 0.444, which gives 480 x
    // 1040 and an effective 177.78 dpi. At 600 it is capped at 1, because the screen has no more
    // than 400.
    struct Case {
        float dpi;
        float scale;
        int w, h;
        float returned;
    } cases[] = {{250, 0.625f, 675, 1463, 250},
                 {150, 480.0f / 1080, 480, 1040, 400 * 480.0f / 1080},
                 {600, 1, 1080, 2340, 400}};
    for (const Case& c : cases) {
        EXPECT_NEAR(service->UpdateResolution(c.dpi, 1), c.returned, 1e-3) << c.dpi;
        EXPECT_FLOAT_EQ(service->renderScale(), c.scale);
        EXPECT_EQ(service->ScreenWidth(), c.w);
        EXPECT_EQ(service->ScreenHeight(), c.h);
    }
    // The largest side at 250 dpi is 1462.5: no preset is bigger, so the largest is used.
    service->UpdateResolution(250, 3);
    EXPECT_EQ(QualitySettings::activePreset().name, "High");
    EXPECT_EQ(QualitySettings::activePreset().msaaSamples, 1);  // 3 is not a sample count
    service->UpdateResolution(100, 4);  // 480 x 1040: the 2048 preset is the smallest above
    EXPECT_EQ(QualitySettings::activePreset().shadowMapSize, 2048);
    EXPECT_EQ(QualitySettings::activePreset().msaaSamples, 4);
    // With no presets left there is nothing to choose from, and the call must throw and not go on
    // with a stale preset.
    service->resolutionSettings.urpAssets.clear();
    EXPECT_THROW(service->UpdateResolution(250, 1), std::runtime_error);
}

TEST_F(SystemServiceRunTest, FirstStartStoresTheEffectiveDpi) {
    // Set before Start, because the first start takes the dpi for its new record from here. The
    // 150 asked for would make the short side narrower than 480, so the record gets the raised
    // value, 400 * 480 / 1080 = 177.78.
    service->resolutionSettings.defaultUrpDpi = 150;
    Start();
    EXPECT_NEAR(service->saveData()->urpDpi, 177.78f, 0.01f);
}

TEST_F(SystemServiceRunTest, FrameRateAdaptation) {
    Start();
    // Fast frames at 60 fps first raise a low dpi by a tenth, 200 to 220, and raise the sample
    // count from 1 to 2 only where the dpi is already at the screen's 400. Slow frames go the
    // other way: samples drop from 4 to 2 first, and with one sample left the dpi falls by a
    // tenth, 200 to 180. At 30 fps with one sample nothing changes.
    struct Case {
        float fps;
        float dpi;
        int msaa;
        float newDpi;
        int newMsaa;
    } cases[] = {{60, 400, 1, 400, 2}, {60, 400, 4, 400, 4}, {60, 200, 1, 220, 1},
                 {30, 400, 1, 400, 1}, {30, 400, 4, 400, 2}, {20, 200, 1, 180, 1}};
    for (const Case& c : cases) {
        service->saveData()->urpDpi = c.dpi;
        service->saveData()->msaa = c.msaa;
        // The argument is a frame time in milliseconds, so 60 fps is passed as 16.67.
        service->TryChangeResolution(1000.0f / c.fps);
        EXPECT_NEAR(service->saveData()->urpDpi, c.newDpi, 1e-3) << c.fps << " " << c.dpi;
        EXPECT_EQ(service->saveData()->msaa, c.newMsaa) << c.fps << " " << c.dpi;
    }
}

TEST_F(SystemServiceRunTest, VibrationsCloserThanTheIntervalFireOnce) {
    ServiceSettings::Get().pretendVibrator = true;
    Start();
    ASSERT_TRUE(service->HasVibrator());
    service->VibrateWeak();
    frames->clock += 0.1;
    // A strong pulse 0.1 s after a weak one is dropped: the interval is shared by both strengths.
    service->VibrateStrong();
    EXPECT_EQ(platform::VibrationDevice::pulseCount(), 1);
    // The pulse now comes 0.13 s after the last one that fired but only 0.03 s after the dropped
    // one. That it fires means a dropped call does not start the interval again.
    frames->clock += 0.03;
    service->VibrateStrong();
    EXPECT_EQ(platform::VibrationDevice::pulseCount(), 2);
    service->SetEnableVibration(false);
    // A full second rules out the interval, so only the switched-off setting can hold this pulse
    // back.
    frames->clock += 1;
    service->VibrateWeak();
    EXPECT_EQ(platform::VibrationDevice::pulseCount(), 2);
}

TEST_F(SystemServiceRunTest, NoConnectionTolerance) {
    // With a tolerance of 0 the first update without a connection is enough to show the window.
    // With 100, a single bad update must be let pass.
    for (int tolerance : {0, 100}) {
        auto* g = frames->scene.CreateObject("Window");
        auto* w = g->AddComponent<vantu::NoConnectionWindow>();
        w->frameRoot = frames->scene.CreateObject("Frame", g);
        w->blackScreen = g->AddComponent<platform::Image>();
        w->Init(tolerance);
        ServiceSettings::Get().reachable = true;
        for (int i = 0; i < 10; ++i) w->ManualUpdate();
        EXPECT_FALSE(w->TryShow());
        ServiceSettings::Get().reachable = false;
        w->ManualUpdate();
        EXPECT_EQ(w->TryShow(), tolerance == 0) << tolerance;
        EXPECT_EQ(w->visible(), tolerance == 0);
        ServiceSettings::Get().reachable = true;
        // Sixty frames make one second, long enough for the fade-out to finish as well as to
        // start.
        for (int i = 0; i < 60; ++i) {
            platform::Time::BeginFrame(1.0f / 60);
            w->ManualUpdate();
        }
        EXPECT_FALSE(w->visible()) << "hidden again once the connection is back";
    }
}

TEST_F(SystemServiceRunTest, ReviewReplacesOneInterstitialAt2400Seconds) {
    auto* ads = frames->scene.CreateObject("Ads")->AddComponent<vantu::AdService>();
    service->adService = ads;
    platform::AdNetwork::Get().SetSdkKey("key");
    platform::AdNetwork::Get().InitializeSdk();
    Start();
    frames->RunFor(0.6f);
    // One second short of the limit the call must still take the ad path. The next one, at exactly
    // 2400, must ask for the review, so the limit itself counts as reached.
    service->saveData()->totalPlayTime = 2399;
    auto first = platform::Sequences::Start(service->CoShowInterstitial("normal"));
    frames->Run(2);
    EXPECT_EQ(platform::StoreReviewPrompt::dialog(), nullptr);
    service->saveData()->totalPlayTime = 2400;
    auto review = platform::Sequences::Start(service->CoShowInterstitial("normal"));
    frames->Run(3);
    ASSERT_NE(platform::StoreReviewPrompt::dialog(), nullptr);
    EXPECT_TRUE(review.running());
    platform::StoreReviewPrompt::Answer(5);
    frames->Run(2);
    EXPECT_FALSE(review.running());
    EXPECT_TRUE(service->saveData()->reviewRequested);
    // The play time is still past the limit, but the review has been requested, so this call is an
    // ordinary interstitial again.
    platform::Sequences::Start(service->CoShowInterstitial("normal"));
    frames->Run(2);
    // The whole list is compared: the middle call leaves a review event and no interstitial event,
    // which proves that the review replaced the ad and was not added to it.
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"app_open", "qz_before_show_interstitial",
                                        "qz_store_review", "qz_before_show_interstitial"}));
}

TEST_F(SystemServiceRunTest, ExceptionLogsBecomeEventsWithTracePieces) {
    Start();
    frames->Run(2);
    std::string trace;
    for (int i = 1; i <= 10; ++i) trace += "frame" + std::to_string(i) + "\n\n";
    // The trace is split at blank lines into at most eight pieces. Ten frames therefore fill
    // trace1 to trace7 with one each, and trace8 keeps the remaining three unsplit. With the
    // message that makes nine parameters.
    service->OnLogReceived("boom", trace, platform::LogType::Exception);
    // A plain error must not become an event. If it did, the last line of the file would no longer
    // carry "boom".
    service->OnLogReceived("plain", trace, platform::LogType::Error);
    auto lines = platform::JsonLines::Read(platform::AnalyticsService::EventsFile());
    ASSERT_EQ(lines.back()["name"], "qz_exception");
    const auto& p = lines.back()["parameters"];
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p[0]["value"], "boom");
    EXPECT_EQ(p[1]["name"], "trace1");
    EXPECT_EQ(p[1]["value"], "frame1");
    EXPECT_EQ(p[8]["name"], "trace8");
    EXPECT_EQ(p[8]["value"], "frame8\n\nframe9\n\nframe10\n\n");
}

TEST_F(SystemServiceRunTest, HiddenCommandTaps) {
    Screen::SetSize(900, 900);
    // This command is not part of a scene, so its Start has to be called by hand, after the
    // password is set.
    vantu::HiddenCommand c;
    c.password = "1397";
    c.Start();
    int matches = 0;
    c.onMatch = [&] { ++matches; };
    auto tap = [&](int cell) {
        // Cells are numbered 1 to 9 row by row. On the 900 x 900 screen each is 300 wide, so cell
        // 6 is touched at its centre (750, 450).
        const float x = 150.0f + 300.0f * ((cell - 1) % 3), y = 150.0f + 300.0f * ((cell - 1) / 3);
        c.OnPointer(true, x, y);
        c.OnPointer(false, x, y);
    };
    // The 5 in front is a stray tap. The password still matches, since only the latest taps have
    // to spell it.
    for (int cell : {5, 1, 3, 9, 7}) tap(cell);
    EXPECT_EQ(matches, 1);
    // A held finger sliding to other cells counts once.
    c.OnPointer(true, 150, 150);
    c.OnPointer(true, 750, 150);
    c.OnPointer(true, 750, 750);
    c.OnPointer(false, 750, 750);
    // The slide goes on through cells 3 and 9, but only the cell where the finger came down is
    // recorded.
    EXPECT_EQ(c.word.back(), '1');
    // The right and top edges are outside the grid.
    const std::string before = c.word;
    // 900 / 300 would give a fourth column or row, so a touch on the edge must leave the word
    // unchanged.
    c.OnPointer(true, 900, 100);
    c.OnPointer(false, 900, 100);
    c.OnPointer(true, 100, 900);
    c.OnPointer(false, 100, 900);
    EXPECT_EQ(c.word, before);

    // Keys and pads press a pointer of their own to steer: a short key press is no tap.
    vantu::HiddenCommand centre;
    centre.password = "5";
    centre.Start();
    centre.onMatch = [&] { ++matches; };
    platform::PointerEventData press;
    press.position = {450, 450};
    // The same press in cell 5 is sent twice. From the steering pointer it is ignored and the
    // count stays at 1, while from pointer 1 it completes the password and makes it 2.
    for (int id : {platform::Input::kSteerPointer, 1}) {
        press.pointerId = id;
        centre.OnPointerEvent(platform::PointerEventType::Down, press);
        centre.OnPointerEvent(platform::PointerEventType::Up, press);
        EXPECT_EQ(matches, id == 1 ? 2 : 1);
    }

    vantu::HiddenCommand none;
    none.Start();
    none.onMatch = [&] { ++matches; };
    // With no password set, no number of taps may count as a match.
    for (int i = 0; i < 20; ++i) {
        none.OnPointer(true, 10, 10);
        none.OnPointer(false, 10, 10);
    }
    EXPECT_EQ(matches, 2);
}

}  // namespace
