// The stand-ins seen from the caller's side: delays, load results, the order of ad
// callbacks, the review prompt and its forced errors, the browser and the locale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/ServiceFrames.h"
#include "framework/TempDataDir.h"
#include "platform/core/GameObject.h"
#include "platform/services/Browser.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/PlaceholderAd.h"
#include "platform/services/StoreReviewPrompt.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "support/TempDir.h"

using platform::AdNetwork;
using platform::ServiceSettings;
using platform::StoreReviewPrompt;

namespace {

class StandInsTest : public ServiceFramesTest {
protected:
    AdNetwork& Sdk() { return AdNetwork::Get(); }
    // Leaves the SDK ready for loads: 0.6 s is past the default adInitDelay of 0.5. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void InitSdk() {
        Sdk().SetSdkKey("key");
        Sdk().InitializeSdk();
        frames->RunFor(0.6f);
        ASSERT_TRUE(Sdk().IsInitialized());
    }
};

TEST_F(StandInsTest, SdkInitialisesAfterItsDelayAndRefusesLoadsBefore) {
    std::vector<std::string> failed;
    Sdk().onInterstitialLoadFailed.AddListener(
        [&](const std::string&, const AdNetwork::ErrorInfo& e) { failed.push_back(e.message); });
    // This early load must fail once and stay failed: the list checked at the end holds a single
    // message, so nothing is queued and retried after the SDK comes up.
    Sdk().LoadInterstitial("inter");
    Sdk().InitializeSdk();  // no key: refused
    frames->RunFor(1);
    EXPECT_FALSE(Sdk().IsInitialized());
    int initialised = 0;
    // Counts only a callback that carries the default country, so the final 1 proves both that it
    // came once and that the configuration was filled in.
    Sdk().onSdkInitialized.AddListener(
        [&](const AdNetwork::SdkConfiguration& c) { initialised += c.countryCode == "US"; });
    Sdk().SetSdkKey("key");
    Sdk().InitializeSdk();
    // The two runs straddle the 0.5 s delay: 0.4 s is too early and 0.6 s in total is enough.
    frames->RunFor(0.4f);
    EXPECT_FALSE(Sdk().IsInitialized());
    frames->RunFor(0.2f);
    EXPECT_TRUE(Sdk().IsInitialized());
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(failed, (std::vector<std::string>{"SDK not initialised"}));
}

TEST_F(StandInsTest, LoadsFillAfterTheLatencyOrFailAsConfigured) {
    InitSdk();
    int failures = 0;
    Sdk().onInterstitialLoadFailed.AddListener(
        [&](const std::string&, const AdNetwork::ErrorInfo&) { ++failures; });
    Sdk().LoadInterstitial("inter");
    // The default adLoadLatency is 1.0, so the unit is still loading at 0.9 s and filled by 1.1 s.
    frames->RunFor(0.9f);
    EXPECT_EQ(Sdk().StateOf("inter"), AdNetwork::UnitState::Loading);
    frames->RunFor(0.2f);
    EXPECT_TRUE(Sdk().IsInterstitialReady("inter"));

    // A fill rate of 0 makes the next load fail. It still takes the latency first, and it still
    // counts as a request, hence 2 requests with 1 failure.
    ServiceSettings::Get().adFillRate = 0;
    Sdk().LoadInterstitial("other");
    frames->RunFor(1.1f);
    EXPECT_EQ(Sdk().StateOf("other"), AdNetwork::UnitState::Failed);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Sdk().loadRequests(), 2);
}

TEST_F(StandInsTest, ShownAdCountsDownThenReportsDisplayedHiddenRevenueInOrder) {
    InitSdk();
    Sdk().LoadInterstitial("inter");
    frames->RunFor(1.1f);
    std::vector<std::string> calls;
    // Builds a listener that records its own label. The label is captured by value because the
    // parameter is gone once note returns, while calls lives as long as the test.
    auto note = [&](const char* what) {
        return [&calls, what](const std::string&, const AdNetwork::AdInfo& i) {
            calls.push_back(std::string(what) + ":" + i.placement);
        };
    };
    Sdk().onInterstitialDisplayed.AddListener(note("displayed"));
    Sdk().onInterstitialHidden.AddListener(note("hidden"));
    Sdk().onInterstitialRevenuePaid.AddListener(
        [&](const std::string&, const AdNetwork::AdInfo& i) {
            calls.push_back(i.revenue > 0 ? "revenue" : "no revenue");
        });
    Sdk().ShowInterstitial("inter", "normal");
    platform::GameObject* ad = Sdk().showingAd();
    ASSERT_NE(ad, nullptr);
    auto* placeholder = ad->GetComponent<platform::PlaceholderAd>();
    // The default adCountdown is 5. After 2.5 s another 2.5 remain and the text reads 3, so the
    // display rounds up. At 5.1 s the countdown is over and the close button appears.
    EXPECT_EQ(placeholder->countdownText->text, "5");
    EXPECT_FALSE(placeholder->closeButton->gameObject()->activeSelf());
    frames->RunFor(2.5f);
    EXPECT_EQ(placeholder->countdownText->text, "3");
    frames->RunFor(2.6f);
    EXPECT_TRUE(placeholder->closeButton->gameObject()->activeSelf());
    // Neither hidden nor revenue may be reported while the ad is still up, even with its countdown
    // finished.
    EXPECT_EQ(calls, (std::vector<std::string>{"displayed:normal"}));
    placeholder->closeButton->onClick.Invoke();
    placeholder->closeButton->onClick.Invoke();  // a second press changes nothing
    // The closed ad is gone only after a frame has run, so showingAd is checked after this step.
    frames->Run(1);
    EXPECT_EQ(Sdk().showingAd(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"displayed:normal", "hidden:normal", "revenue"}));
    EXPECT_EQ(Sdk().StateOf("inter"), AdNetwork::UnitState::None) << "shown ads are used up";
}

TEST_F(StandInsTest, ShowingWithoutAReadyAdReportsADisplayFailure) {
    InitSdk();
    std::vector<std::string> errors;
    Sdk().onInterstitialDisplayFailed.AddListener(
        [&](const AdNetwork::ErrorInfo& e, const AdNetwork::AdInfo&) {
            errors.push_back(e.message);
        });
    // Nothing was ever loaded for this unit, which gives the first error. The later call for the
    // second unit finds a filled ad, so it is refused only because inter is on screen.
    Sdk().ShowInterstitial("inter");
    Sdk().LoadInterstitial("inter");
    Sdk().LoadInterstitial("second");
    frames->RunFor(1.1f);
    Sdk().ShowInterstitial("inter");
    Sdk().ShowInterstitial("second");
    EXPECT_EQ(errors, (std::vector<std::string>{"ad not ready", "another ad is showing"}));
    EXPECT_NE(Sdk().showingAd(), nullptr);
}

TEST_F(StandInsTest, MediationDebuggerListsTheUnitsAndTheirStates) {
    InitSdk();
    Sdk().LoadInterstitial("d27a584d21b54fa8");
    frames->RunFor(1.1f);
    // No frame runs between this load and the panel, so r1 is listed as loading beside the
    // interstitial that has already filled.
    Sdk().LoadRewardedAd("r1");
    Sdk().ShowMediationDebugger();
    Sdk().ShowMediationDebugger();  // reopening replaces the panel
    platform::GameObject* panel = Sdk().mediationDebugger();
    ASSERT_NE(panel, nullptr);
    const std::string text = panel->Find("Units")->GetComponent<platform::Label>()->text;
    EXPECT_NE(text.find("SDK: initialised"), std::string::npos) << text;
    EXPECT_NE(text.find("interstitial d27a584d21b54fa8: ready"), std::string::npos) << text;
    EXPECT_NE(text.find("rewarded r1: loading"), std::string::npos) << text;
    // The button's handler takes effect on the next frame, as with the ad, so one frame runs
    // before the panel is expected to be gone.
    panel->Find("Close")->GetComponent<platform::Button>()->onClick.Invoke();
    frames->Run(1);
    EXPECT_EQ(Sdk().mediationDebugger(), nullptr);
}

TEST_F(StandInsTest, ReviewPromptAnswersWithTheStarsOrTheForcedErrors) {
    auto flow = StoreReviewPrompt::RequestReviewFlow();
    EXPECT_FALSE(flow->isDone()) << "the store answers on a later frame";
    frames->Run(1);
    ASSERT_TRUE(flow->isDone());
    EXPECT_EQ(flow->error, StoreReviewPrompt::ErrorCode::NoError);
    auto launch = StoreReviewPrompt::LaunchReviewFlow(flow);
    ASSERT_NE(StoreReviewPrompt::dialog(), nullptr);
    // The launch waits for the player: frames alone do not finish it, only a press on a star does.
    frames->Run(5);
    EXPECT_FALSE(launch->isDone());
    StoreReviewPrompt::dialog()
        ->Find("Frame/Star4")
        ->GetComponent<platform::Button>()
        ->onClick.Invoke();
    // The press completes the launch at once, with the number of the pressed star as its result.
    // The dialog itself lasts until the next frame.
    EXPECT_TRUE(launch->isDone());
    EXPECT_EQ(launch->stars, 4);
    frames->Run(1);
    EXPECT_EQ(StoreReviewPrompt::dialog(), nullptr);

    // A launch with a failed or unfinished flow is refused without a dialog.
    ServiceSettings::Get().reviewRequestError = "PlayStoreNotFound";
    auto failed = StoreReviewPrompt::RequestReviewFlow();
    // The request has not finished yet, so the refusal is InvalidRequest and not the forced error,
    // which the flow carries only after a frame.
    EXPECT_EQ(StoreReviewPrompt::LaunchReviewFlow(failed)->error,
              StoreReviewPrompt::ErrorCode::InvalidRequest);
    frames->Run(1);
    EXPECT_EQ(failed->error, StoreReviewPrompt::ErrorCode::PlayStoreNotFound);
    EXPECT_EQ(StoreReviewPrompt::LaunchReviewFlow(failed)->error,
              StoreReviewPrompt::ErrorCode::InvalidRequest);
    // A null flow is a permitted argument and is answered like a failed one.
    EXPECT_EQ(StoreReviewPrompt::LaunchReviewFlow(nullptr)->error,
              StoreReviewPrompt::ErrorCode::InvalidRequest);
    EXPECT_EQ(StoreReviewPrompt::dialog(), nullptr);
    // A name that matches no code maps to InvalidRequest, so a misspelt reviewRequestError still
    // forces an error.
    EXPECT_EQ(StoreReviewPrompt::ParseError("NoSuchCode"),
              StoreReviewPrompt::ErrorCode::InvalidRequest);
}

TEST(Browser, OnlyWebAddressesAreOpened) {
    // The scheme is matched without regard to case and a host must follow it. Other schemes,
    // spaces, line breaks and a leading dash are refused, since the address ends up as an argument
    // of an external program.
    struct Case {
        const char* url;
        bool web;
    } cases[] = {{"https://tumblix.example/privacy", true},
                 {"HTTP://tumblix.example", true},
                 {"http://", false},
                 {"https:///path", false},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"https://a.example/x; rm -rf ~", false},
                 {"https://a.example/\n--help", false},
                 {"-https://a.example", false},
                 {"", false}};
    for (const Case& c : cases) EXPECT_EQ(platform::Browser::IsWebAddress(c.url), c.web) << c.url;
    // The refusal is expected, so its log line is kept out of the test output.
    platform::Log::SetEcho(false);
    EXPECT_FALSE(platform::Browser::OpenUrl("file:///etc/passwd"));
    platform::Log::SetEcho(true);
}

// Children of this process that have ended but were never waited for.
static int Zombies() {
    int zombies = 0;
    const std::string self = std::to_string(getpid());
    for (auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "stat");
        std::string line;
        // Entries of /proc that are not processes have no such line, and a process may end during
        // the scan. Both are passed over.
        if (!std::getline(in, line)) continue;
        // pid (comm) state ppid ...: the name may hold spaces, so read after its ')'.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        // For a line such as "412 (a b) Z 100 ..." the rest starts at " Z 100", which gives state
        // Z and parent 100.
        std::string state, ppid;
        rest >> state >> ppid;
        if (state == "Z" && ppid == self) ++zombies;
    }
    return zombies;
}

// Puts a script named xdg-open first on PATH, so opening a link runs it and no real browser. The
// script appends its first argument to a marker file, one line for each link.
TEST(Browser, AnOpenedLinkLeavesNoZombieProcess) {
    testsupport::TempDir tmp("opener");
    const std::filesystem::path marker = tmp.path() / "opened.txt";
    const std::filesystem::path opener =
        tmp.Write("xdg-open", "#!/bin/sh\necho \"$1\" >>'" + marker.string() + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // Copied into a string because the pointer from getenv may not survive setenv, and PATH may be
    // unset.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tmp.path().string() + ":" + oldPath).c_str(), 1);
    // Children left by earlier tests are counted first and subtracted, so only the three openers
    // matter.
    const int before = Zombies();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(platform::Browser::OpenUrl("https://example.org/" + std::to_string(i)));
    setenv("PATH", oldPath.c_str(), 1);
    int opened = 0, zombies = 0;
    // OpenUrl does not wait for the script, so both conditions are polled, for 250 times 20 ms or
    // about 5 s at most.
    for (int i = 0; i < 250; ++i) {
        std::ifstream in(marker);
        std::string line;
        opened = 0;
        while (std::getline(in, line)) ++opened;
        zombies = Zombies() - before;
        if (opened == 3 && zombies == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(zombies, 0);
}

TEST(DeviceInfo, LanguageFromTheLocale) {
    using L = platform::DeviceInfo::Language;
    struct Case {
        const char* locale;
        L language;
    } cases[] = {{"zh_CN.UTF-8", L::ChineseSimplified},
                 {"zh-Hans", L::ChineseSimplified},
                 {"zh_TW.UTF-8", L::Chinese},
                 {"ja_JP.UTF-8", L::Japanese},
                 {"en_US.UTF-8", L::Other},
                 {"C", L::Other},
                 {"", L::Other}};
    // Only the mainland and Hans forms give ChineseSimplified, while zh_TW gives plain Chinese.
    // The C locale, an empty text and English all end as Other.
    for (const Case& c : cases)
        EXPECT_EQ(platform::DeviceInfo::LanguageFromLocale(c.locale), c.language) << c.locale;
}

}  // namespace
