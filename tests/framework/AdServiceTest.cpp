/*
 * Runs the ad service against the placeholder ad network on simulated frames and checks loading,
 * retries, showing, rewards, consent and reporting. The fixture builds the scene objects and the
 * key registry; a test then changes ServiceSettings or the rewarded id and calls Start, which
 * brings up the network, runs the service's start sequence and updates the service once per frame.
 * Loads and shows take simulated time, so tests advance frames and then look at the service's
 * state, the captured log or the files written by analytics and tracking. Some network callbacks
 * are also fired by hand to reach cases the placeholder does not produce by itself.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ServiceFrames.h"
#include "TempDataDir.h"
#include "framework/AdKeysManual.h"
#include "framework/AdService.h"
#include "framework/AnalyticsWrapper.h"
#include "framework/SystemService.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/JsonLines.h"
#include "platform/services/TrackingLog.h"
#include "platform/ui/Button.h"
#include "support/LogCapture.h"

using platform::AdNetwork;
using platform::ServiceSettings;
using vantu::AdService;

namespace {

// A product holder for the tests: an interstitial unit and an install-tracking key.
class TestKeys : public vantu::AdKeys {
public:
    std::optional<std::string> MediationSdkKey() const override { return "key"; }
    std::optional<std::string> InterstitialAdUnitId() const override { return "inter"; }
    std::optional<std::string> RewardedAdUnitId() const override { return rewarded; }
    std::optional<std::string> InstallTrackerApiKey() const override { return "TRACKER"; }
    // Static because the registry is given only the type, so a test has no instance to configure.
    // The value outlives a test, which is why SetUp resets it; a test that wants another id sets
    // it before Start.
    static inline std::string rewarded;
};

class AdServiceTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The registry is global, so it is emptied before registering here and again in TearDown,
        // and no holder leaks into another test.
        vantu::AdKeys::ClearRegistry();
        vantu::AdKeys::Register<vantu::AdKeysManual>("AdKeysManual", true);
        vantu::AdKeys::Register<TestKeys>("TestKeys");
        TestKeys::rewarded = "";
        frames = std::make_unique<ServiceFrames>();
        auto* g = frames->scene.CreateObject("Ads");
        service = g->AddComponent<AdService>();
        auto* b = frames->scene.CreateObject("Emergency", g);
        button = b->AddComponent<platform::Button>();
        // The button is normally wired up in a scene; here it is assigned by hand, before the
        // service starts.
        service->emergencyNextButton = button;
        analytics = std::make_unique<vantu::AnalyticsWrapper>(nullptr);
    }
    void TearDown() override {
        // Torn down in the reverse order of SetUp. The scene goes with frames, so service and
        // button must not be used after that, and the data directory goes last because the others
        // may still write to it.
        analytics.reset();
        frames.reset();
        vantu::AdKeys::ClearRegistry();
        TempDataDir::TearDown();
    }
    // Starts the SDK and the service; the service then updates once per frame.
    void Start() {
        // The key has to be in place before the SDK is initialised, and the SDK is brought up
        // before the service's start sequence runs.
        AdNetwork::Get().SetSdkKey("key");
        AdNetwork::Get().InitializeSdk();
        platform::Sequences::Start(service->CoStart(nullptr, analytics.get()));
        hook = true;
        frames->loop.AddHook(platform::FrameLoop::Phase::BeginFrame, [this] {
            if (hook) service->ManualUpdate();
        });
        // The start sequence needs several frames; 0.6 seconds is enough for it to finish. The
        // ASSERT below only leaves this helper, so a failure there does not stop the calling test.
        frames->RunFor(0.6f);
        ASSERT_NE(service->adKeys(), nullptr);
    }
    // Lets queued analytics events reach the events file.
    void AnalyticsReady() {
        analytics->Initialize(false, false);
        analytics->SetUserProperty({});
        frames->Run(1);
    }
    // Reads the whole file anew and keeps the file's order, so events from earlier steps of the
    // same test are counted as well.
    std::vector<nlohmann::json> Events(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (auto& l : platform::JsonLines::Read(platform::AnalyticsService::EventsFile()))
            if (l["name"] == name) out.push_back(l);
        return out;
    }
    platform::SequenceHandle Show() {
        return platform::Sequences::Start(service->CoShowInterstitial("normal"));
    }
    std::unique_ptr<ServiceFrames> frames;
    AdService* service = nullptr;
    platform::Button* button = nullptr;
    std::unique_ptr<vantu::AnalyticsWrapper> analytics;
    bool hook = false;
};

TEST_F(AdServiceTest, ConversionValues) {
    // The second count weighs more than the first: 10 and 5 give 17, not 15. The result is a whole
    // number, and pairs as different as 60 with 3 and 0 with 45 both end at 63, the highest value
    // in the table.
    struct Case {
        int i, r, value;
    } cases[] = {{0, 0, 0}, {10, 5, 17}, {60, 3, 63}, {1, 1, 2}, {0, 45, 63}};
    for (const Case& c : cases)
        EXPECT_EQ(AdService::CalcConversionValue(c.i, c.r), c.value) << c.i << "," << c.r;
}

TEST_F(AdServiceTest, ConversionValueOnlyWithinTheFirstDay) {
    // Builds a UTC time stamp relative to the simulated clock, so the outcome does not depend on
    // the real date.
    const auto at = [&](double hoursAgo) {
        return vantu::SystemService::SaveData::FormatUtc(
            static_cast<std::time_t>(frames->clock - hoursAgo * 3600));
    };
    service->TryUpdateConversionValue(10, 5, at(23));
    service->TryUpdateConversionValue(10, 5, at(25));
    // Text that is not a time stamp must be ignored without an exception. Only the 23 hour call
    // may leave a line in the log, hence the single entry with 17.
    service->TryUpdateConversionValue(10, 5, "yesterday");
    auto lines = platform::JsonLines::Read(platform::TrackingLog::File());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["call"], "conversion_value");
    EXPECT_EQ(lines[0]["value"], 17);
}

TEST_F(AdServiceTest, ChinaCountryCodes) {
    for (auto [code, china] : std::vector<std::pair<std::string, bool>>{
             {"CHN", true}, {"cn", true}, {"PEOPLES CHINA", true}, {"US", false}, {"", false}}) {
        // The same service is used for the whole table, so the false expected after three matching
        // codes also shows that a new code replaces the earlier answer.
        service->ApplyCountryCode(code);
        EXPECT_EQ(service->IsInChina(), china) << code;
    }
}

TEST_F(AdServiceTest, OfflineLoadsRetryWithDoublingDelays) {
    ServiceSettings::Get().reachable = false;
    Start();
    std::vector<float> delays;
    float last = service->interstitialLoadTimer();
    for (int i = 0; i < 6000 && delays.size() < 7; ++i) {
        frames->Run(1, 0.05f);
        const float t = service->interstitialLoadTimer();
        // The timer only falls while it counts down, by about 0.05 per frame. A rise of more than
        // 0.5 therefore means a new wait has just been set, and its value is the full delay.
        if (t > last + 0.5f) delays.push_back(t);
        last = t;
    }
    // Offline resets the count, so each offline try waits the first delay.
    ASSERT_GE(delays.size(), 3u);
    for (float d : delays) EXPECT_FLOAT_EQ(d, 2.0f);
}

TEST_F(AdServiceTest, SdkLoadFailuresBackOffTo64Seconds) {
    // Eight failures are enough to cover the seven delays that are collected, so no successful
    // load interrupts the series.
    ServiceSettings::Get().adLoadFailures = 8;
    ServiceSettings::Get().adLoadLatency = 0.1f;
    Start();
    std::vector<float> delays;
    float last = 0;
    // The first six waits add up to 2 + 4 + 8 + 16 + 32 + 64 = 126 seconds, roughly 2500 frames of
    // 0.05. The limit of 20000 only keeps a broken retry from looping forever.
    for (int i = 0; i < 20000 && delays.size() < 7; ++i) {
        frames->Run(1, 0.05f);
        const float t = service->interstitialLoadTimer();
        if (t > last + 0.5f && t < AdService::kMarker) delays.push_back(t);
        last = t;
    }
    // The delay doubles with each failure in a row and stays at 64 from the sixth on.
    EXPECT_EQ(delays, (std::vector<float>{2, 4, 8, 16, 32, 64, 64}));
}

TEST_F(AdServiceTest, ShownAdReportsHiddenAndRevenue) {
    Start();
    // Long enough for the placeholder to finish loading with the default latency.
    frames->RunFor(2.5f);
    ASSERT_TRUE(service->InterstitialReady());
    auto run = Show();
    frames->Run(1);
    EXPECT_TRUE(service->Playing());
    ASSERT_NE(AdNetwork::Get().showingAd(), nullptr);
    // A second request while one plays ends at once and leaves the state alone.
    auto second = Show();
    frames->Run(1);
    EXPECT_FALSE(second.running());
    EXPECT_TRUE(service->Playing());
    frames->RunFor(5.2f);
    AdNetwork::Get().CloseShowingAd();
    // Gives the hidden event time to reach the service and the waiting sequence time to see it and
    // end.
    frames->Run(2);
    EXPECT_FALSE(service->Playing());
    EXPECT_TRUE(service->LastAdShown());
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(service->IsInterstitialQueued());  // reloading
}

TEST_F(AdServiceTest, EmergencyButtonEndsAnAdThatNeverReportsItsEnd) {
    // The placeholder will not announce that the ad was closed, so without the button the show
    // sequence would go on waiting.
    ServiceSettings::Get().adReportsHidden = false;
    Start();
    frames->RunFor(2.5f);
    auto run = Show();
    // The button must stay hidden at 4.5 seconds of play and be visible by 5.5, so it does not
    // offer a way out during a normal ad's first seconds.
    frames->RunFor(4.5f);
    EXPECT_FALSE(button->gameObject()->activeSelf());
    frames->RunFor(1.0f);
    EXPECT_TRUE(button->gameObject()->activeSelf());
    button->onClick.Invoke();
    frames->Run(2);
    EXPECT_FALSE(service->Playing());
    // Leaving through the button still counts as a shown ad for the caller.
    EXPECT_TRUE(service->LastAdShown());
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(button->gameObject()->activeSelf());
    // The late close of the placeholder changes nothing for the caller.
    AdNetwork::Get().CloseShowingAd();
    frames->Run(1);
    EXPECT_FALSE(service->Playing());
}

TEST_F(AdServiceTest, WaitingRewardedHoldsTheInterstitialCountdown) {
    TestKeys::rewarded = "reward";
    ServiceSettings::Get().reachable = false;
    Start();
    // The rewarded unit is loaded only on request. While its retry is waiting, the interstitial
    // timer must stand still, so a full second of frames leaves it unchanged.
    service->LoadRewarded();
    frames->Run(2);  // the rewarded try fails offline: 2 s wait
    const float inter = service->interstitialLoadTimer();
    ASSERT_TRUE(service->IsRewardedQueued());
    frames->RunFor(1.0f);
    EXPECT_FLOAT_EQ(service->interstitialLoadTimer(), inter);
}

TEST_F(AdServiceTest, NoUnitIdMeansNoLoadsAndNoShow) {
    // Emptying the registry still yields a key holder, as Start asserts, but one without an
    // interstitial id. A show request must then end by itself instead of waiting for an ad that
    // cannot load.
    vantu::AdKeys::ClearRegistry();
    Start();
    frames->RunFor(3);
    EXPECT_FALSE(service->IsInterstitialQueued());
    EXPECT_EQ(AdNetwork::Get().loadRequests(), 0);
    auto run = Show();
    frames->Run(1);
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(service->LastAdShown());
}

TEST_F(AdServiceTest, RevenueAndDisplayFailuresBecomeAnalyticsEvents) {
    Start();
    // Has to come before the ad is shown, since the revenue event is later looked up in the events
    // file.
    AnalyticsReady();
    frames->RunFor(2.5f);
    auto run = Show();
    frames->RunFor(5.2f);
    AdNetwork::Get().CloseShowingAd();
    frames->Run(2);
    // An amount of zero must not be reported, whether for the service's own unit or for a foreign
    // one, so the ad shown above remains the only revenue event.
    AdNetwork::AdInfo none{"inter", "Placeholder", "normal", 0};
    AdNetwork::Get().onInterstitialRevenuePaid.Invoke("inter", none);  // nothing earned
    AdNetwork::Get().onInterstitialRevenuePaid.Invoke("elsewhere", none);
    auto revenue = Events("qz_revenue");
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_EQ(revenue[0]["parameters"][0]["name"], "placement");
    // Parameters are checked by position, so placement has to be written before revenue.
    EXPECT_EQ(revenue[0]["parameters"][0]["value"], "interstitial");
    EXPECT_EQ(revenue[0]["parameters"][1]["name"], "revenue");
    EXPECT_EQ(revenue[0]["parameters"][1]["type"], "float");
    EXPECT_NEAR(revenue[0]["parameters"][1]["value"].get<double>(),
                ServiceSettings::Get().adRevenue, 1e-6);

    // A display failure ends the wait, reports an error event and plans a reload.
    frames->RunFor(2.5f);
    ASSERT_TRUE(service->InterstitialReady());
    run = Show();
    frames->Run(1);
    AdNetwork::Get().onInterstitialDisplayFailed.Invoke(AdNetwork::ErrorInfo{-1, "gone"},
                                                        AdNetwork::AdInfo{"inter", "", "", 0});
    frames->Run(1);
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(service->Playing());
    // The first ad was closed normally, so the result must be decided anew for each show and not
    // carried over.
    EXPECT_FALSE(service->LastAdShown());
    EXPECT_TRUE(service->IsInterstitialQueued());
    auto errors = Events("qz_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["parameters"][0]["value"], "AddService.InterstitialDisplayFailed");
}

TEST_F(AdServiceTest, HiddenReportedAfterTheEmergencyButtonOnlyPlansTheReload) {
    Start();
    frames->RunFor(2.5f);
    auto run = Show();
    frames->RunFor(5.5f);
    button->onClick.Invoke();
    frames->Run(1);
    ASSERT_FALSE(run.running());
    // Capturing starts only now, so the warning can come from nothing but the late close.
    testsupport::LogCapture log;
    AdNetwork::Get().CloseShowingAd();  // the ad's own end arrives late
    frames->Run(1);
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "Interstitial hidden after the wait ended"));
    // The late event must not touch the result the button already delivered; its one lasting
    // effect is the queued reload.
    EXPECT_FALSE(service->Playing());
    EXPECT_TRUE(service->LastAdShown());
    EXPECT_TRUE(service->IsInterstitialQueued());
    // The next ad loads and shows as usual.
    frames->RunFor(2.5f);
    ASSERT_TRUE(service->InterstitialReady());
    run = Show();
    frames->Run(1);
    EXPECT_TRUE(service->Playing());
    EXPECT_NE(AdNetwork::Get().showingAd(), nullptr);
}

TEST_F(AdServiceTest, RewardedCycleReloadsOnlyWithoutAReward) {
    TestKeys::rewarded = "reward";
    Start();
    EXPECT_FALSE(service->IsRewardedQueued()) << "loaded only on request";
    service->LoadRewarded();
    frames->RunFor(2.5f);
    ASSERT_TRUE(service->RewardedReady());
    auto run = platform::Sequences::Start(service->CoShowRewarded());
    // The ad plays for 5.2 seconds before it is closed, long enough for the reward to be granted.
    frames->RunFor(5.2f);
    AdNetwork::Get().CloseShowingAd();
    frames->Run(2);
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(service->LastRewardedReceived());
    EXPECT_TRUE(service->LastAdShown());
    EXPECT_FALSE(service->IsRewardedQueued()) << "rewarded: idle until asked again";

    // A display failure without a reward asks for the next one at once.
    service->LoadRewarded();
    frames->RunFor(2.5f);
    run = platform::Sequences::Start(service->CoShowRewarded());
    frames->Run(1);
    // Starting a new show clears the reward flag left by the previous one. Otherwise the failure
    // below would look like a rewarded ad and no reload would be queued.
    EXPECT_FALSE(service->LastRewardedReceived());
    AdNetwork::Get().onRewardedDisplayFailed.Invoke(AdNetwork::ErrorInfo{-1, "gone"},
                                                    AdNetwork::AdInfo{"reward", "", "", 0});
    frames->Run(1);
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(service->IsRewardedQueued());
}

TEST_F(AdServiceTest, EmptyRewardedIdRegistersNoRewardedCallbacks) {
    Start();
    auto run = platform::Sequences::Start(service->CoShowRewarded());
    frames->Run(1);
    EXPECT_FALSE(run.running());
    // Fires the reward event by hand. The flag below would turn true if the service had attached
    // its handler.
    AdNetwork::Get().onRewardedReceivedReward.Invoke("", AdNetwork::AdInfo{});
    EXPECT_FALSE(service->LastRewardedReceived());
    service->LoadRewarded();
    frames->RunFor(3);
    EXPECT_EQ(AdNetwork::Get().StateOf(""), AdNetwork::UnitState::None);
}

TEST_F(AdServiceTest, ConsentDialogNeededOnlyWithoutConsentWhereItApplies) {
    struct Case {
        bool consent;
        const char* state;
        bool need;
    } cases[] = {{false, "Applies", true},
                 {true, "Applies", false},
                 {false, "DoesNotApply", false},
                 {false, "Unknown", false}};
    for (const Case& c : cases) {
        ServiceSettings::Get().adHasUserConsent = c.consent;
        ServiceSettings::Get().adConsentDialogState = c.state;
        // The service is reused for all rows, so the network is reset and initialised again after
        // the settings change. Otherwise a row could see the consent state of the one before it.
        AdNetwork::Reset();
        AdNetwork::Get().SetSdkKey("key");
        AdNetwork::Get().InitializeSdk();
        // A fresh capture per row keeps the previous row's line from satisfying the check below.
        testsupport::LogCapture log;
        auto run = platform::Sequences::Start(service->CoStart(nullptr, analytics.get()));
        frames->RunFor(0.6f);
        ASSERT_FALSE(run.running());
        EXPECT_EQ(service->NeedGdprDialog(), c.need) << c.consent << " " << c.state;
        // The state is logged only when consent is missing, so the row with consent expects no
        // line although its state also applies.
        EXPECT_EQ(log.HasInfo(std::string("ConsentDialogState: ") + c.state), !c.consent);
    }
}

}  // namespace
