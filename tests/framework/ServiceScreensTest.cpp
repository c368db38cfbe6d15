// The system service's screens: the consent dialog, the debug menu with its frame-rate
// view, and the review request when the store answers with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "ServiceFrames.h"
#include "TempDataDir.h"
#include "framework/AdService.h"
#include "framework/DebugMenuBase.h"
#include "framework/FpsView.h"
#include "framework/FrameworkComponents.h"
#include "framework/GdprDialog.h"
#include "framework/HiddenCommand.h"
#include "framework/StoreReview.h"
#include "framework/SystemService.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Screen.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/DeviceInfo.h"
#include "platform/services/JsonLines.h"
#include "platform/services/StoreReviewPrompt.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RegisterUiComponents.h"
#include "platform/ui/Toggle.h"
#include "support/LogCapture.h"

using platform::ServiceSettings;
using platform::StoreReviewPrompt;
using platform::Time;
using vantu::SystemService;

namespace {

// Each test gets its own scene through frames. canvas and service are plain pointers to objects in
// that scene, so both are invalid once TearDown resets frames. The screen size, the dpi, the time
// scale and the level stepper are shared by the whole process, which is why TearDown puts them
// back.
class ServiceScreensTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        platform::RegisterUiComponents();
        vantu::RegisterFrameworkComponents();
        platform::QualitySettings::SetPresets(
            {{"Low", 512, 1, 1}, {"Medium", 1024, 1, 1}, {"High", 2048, 1, 1}}, 1);
        // The resolution texts expected below follow from these numbers. With the service at 250
        // dpi on a 400 dpi screen the scale is 250 / 400 = 0.625, so 1080 x 2340 becomes 675 x
        // 1462.5, shown as 675 x 1463.
        platform::Screen::SetSize(1080, 2340);
        platform::Screen::SetDpi(400);
        frames = std::make_unique<ServiceFrames>();
        canvas = frames->scene.CreateObject("Canvas");
        canvas->AddComponent<platform::Canvas>();
        service = frames->scene.CreateObject("System")->AddComponent<SystemService>();
        service->uiParent = canvas;
    }
    void TearDown() override {
        // DebugMenuControls stores a lambda here that refers to a vector on its own stack. The
        // member is static, so without this reset the lambda would outlive the vector.
        vantu::DebugMenuBase::levelStepper = nullptr;
        // The consent test changes the time scale, and a fatal assertion there can leave it at 0
        // or 0.5. Setting it here keeps the next test from running with slowed or stopped time.
        Time::setTimeScale(1);
        frames.reset();
        platform::Screen::SetSize(540, 960);
        platform::Screen::SetDpi(96);
        TempDataDir::TearDown();
    }
    // Anything the service must know at start, such as its ad service, hidden command or a review
    // error, is set before this call. Slot 0 gets the one on/off test whose drawn value the debug
    // menu prints.
    void Start() {
        service->ManualStart({SystemService::AbTestEntry::CreateBool(0, "SubmergedBall")}, nullptr);
        frames->Run(2);  // analytics ready
    }
    // Reads the events file anew on each call and keeps the file's order, so back() is the latest
    // event. Lines of another kind are skipped.
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        for (auto& l : platform::JsonLines::Read(platform::AnalyticsService::EventsFile()))
            if (l["kind"] == "event") out.push_back(l["name"]);
        return out;
    }
    template <class T>
    int Count() {
        return static_cast<int>(frames->scene.FindObjectsOfType<T>(true).size());
    }
    std::unique_ptr<ServiceFrames> frames;
    platform::GameObject* canvas = nullptr;
    SystemService* service = nullptr;
};

TEST_F(ServiceScreensTest, ConsentDialogHoldsGameTimeUntilAcceptedThenRecordsConsent) {
    Start();
    testsupport::LogCapture log;
    // A scale other than 1 is chosen on purpose: after the dialog closes, 0.5 proves that the
    // earlier value came back, where 1 could also come from a plain reset.
    Time::setTimeScale(0.5f);
    // The handle is kept so that the test can see whether the sequence is still waiting. It moves
    // on only as frames are run, hence the Run calls after starting it and after pressing accept.
    auto run = platform::Sequences::Start(service->CoShowGdprDialog());
    frames->Run(3);
    auto dialogs = frames->scene.FindObjectsOfType<vantu::GdprDialog>(true);
    ASSERT_EQ(dialogs.size(), 1u);
    vantu::GdprDialog* dialog = dialogs[0];
    EXPECT_TRUE(run.running());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(dialog->blackScreen->gameObject()->activeInHierarchy());
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the product name and not merely that it contains it.
    EXPECT_EQ(dialog->messageText->text.rfind(platform::DeviceInfo::ProductName() + " uses", 0), 0u)
        << dialog->messageText->text;
    EXPECT_EQ(dialog->messageText->text.find("${APP_NAME}"), std::string::npos);

    // Only web addresses are handed to the desktop's opener.
    ServiceSettings::Get().privacyPolicyUrl = "file:///etc/passwd";
    // Opening the policy is a side step: even when the address is refused, the dialog must stay up
    // and the sequence must go on waiting for an answer.
    dialog->privacyPolicyButton->onClick.Invoke();
    EXPECT_TRUE(log.HasInfo("OnClickGdprPrivacyPolicy"));
    EXPECT_TRUE(log.HasError("Browser: not an http(s) address"));
    EXPECT_TRUE(run.running());

    // Only accepting ends the sequence. By then the time scale is restored, the consent has
    // reached the ad network, the dialog is gone and the event is the last one in the file.
    dialog->acceptButton->onClick.Invoke();
    frames->Run(3);
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(log.HasInfo("OnClickGdprAccept"));
    EXPECT_TRUE(log.HasInfo("Accept Gdpr: True"));
    EXPECT_EQ(Time::timeScale(), 0.5f);
    EXPECT_TRUE(platform::AdNetwork::Get().HasUserConsent());
    EXPECT_EQ(Count<vantu::GdprDialog>(), 0);
    EXPECT_EQ(EventNames().back(), "qz_gdpr_accept");
}

TEST_F(ServiceScreensTest, HiddenCommandOpensTheDebugMenuOnceWithVersionsResolutionAndGroups) {
    auto* commandObject = frames->scene.CreateObject("Command", canvas);
    commandObject->SetActive(false);  // the password is set before it wakes, as a prefab does
    auto* command = commandObject->AddComponent<vantu::HiddenCommand>();
    command->password = "19";
    commandObject->SetActive(true);
    service->hiddenCommand = command;
    Start();
    // Positions are fractions of the full 1080 x 2340 screen, not of the reduced render size. On
    // the three by three grid (0.1, 0.1) lies in cell 1 and (0.9, 0.9) in cell 9, which spells the
    // password "19". The release matters too, since a finger that stays down counts as one tap.
    auto tap = [&](float fx, float fy) {
        command->OnPointer(true, fx * 1080, fy * 2340);
        command->OnPointer(false, fx * 1080, fy * 2340);
    };
    tap(0.1f, 0.1f);
    tap(0.9f, 0.9f);
    vantu::DebugMenuBase* menu = service->debugMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->visibleRoot->activeInHierarchy());
    // The menu lists six slots, and those without a draw stay blank after the colon. The drawn
    // value is random, so the expectation reads it back from the service instead of naming a
    // group.
    EXPECT_EQ(menu->testGroupText->text, "0: " + service->GetTestGroupRawValue(0).value_or("?") +
                                             "\n1: \n2: \n3: \n4: \n5: \n");
    EXPECT_EQ(menu->versionsText->text, "app: " + platform::DeviceInfo::AppVersion() +
                                            "\nbuild: 0.1.0-dev\n" +
                                            platform::DeviceInfo::EngineVersion());
    EXPECT_EQ(menu->resolutionText->text, "675 x 1463 dpi=250");

    menu->closeButton->onClick.Invoke();
    EXPECT_FALSE(menu->visibleRoot->activeInHierarchy());
    tap(0.1f, 0.1f);
    tap(0.9f, 0.9f);
    // Entering the password again must show the menu that was closed. The same pointer and a count
    // of one rule out a second menu being built beside the hidden one.
    EXPECT_EQ(service->debugMenu(), menu);
    EXPECT_EQ(Count<vantu::DebugMenuBase>(), 1);
    EXPECT_TRUE(menu->visibleRoot->activeInHierarchy());

    // The text follows a resolution change within 64 frames.
    service->UpdateResolution(400, 1);
    frames->Run(64);
    // 400 dpi is the screen's own density, so the scale becomes 1 and the text shows the full
    // size.
    EXPECT_EQ(menu->resolutionText->text, "1080 x 2340 dpi=400");
}

TEST_F(ServiceScreensTest, TheDebugMenuKeyOpensTheMenuOnlyWhenOneIsNamed) {
    Start();
    // The key name is static and the input state is shared, so both are cleared in a destructor,
    // which also runs when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() {
            SystemService::debugMenuKey.clear();
            platform::Input::Reset();
        }
    } reset;
    // Key edges last until the next frame's input starts, as in the app's loop.
    frames->loop.AddHook(platform::FrameLoop::Phase::AfterUpdate,
                         [] { platform::Input::BeginFrame(); });
    platform::Input::InjectKey("F1", true);
    frames->Run(1);
    EXPECT_EQ(service->debugMenu(), nullptr);  // no key named: taps only
    // F1 has to be released here, or the press further down would find it already held and give no
    // new key-down edge.
    platform::Input::InjectKey("F1", false);

    SystemService::debugMenuKey = "F1";
    platform::Input::InjectKey("F2", true);
    frames->Run(1);
    EXPECT_EQ(service->debugMenu(), nullptr);
    platform::Input::InjectKey("F1", true);
    frames->Run(1);
    ASSERT_NE(service->debugMenu(), nullptr);
    EXPECT_TRUE(service->debugMenu()->visibleRoot->activeInHierarchy());
}

TEST_F(ServiceScreensTest, DebugMenuControls) {
    auto* ads = frames->scene.CreateObject("Ads")->AddComponent<vantu::AdService>();
    service->adService = ads;
    Start();
    std::vector<int> steps;
    // The lambda holds a reference to the local steps vector, and TearDown drops it before another
    // test can call it.
    vantu::DebugMenuBase::levelStepper = [&](int step) { steps.push_back(step); };
    service->ShowDebugMenu();
    vantu::DebugMenuBase* menu = service->debugMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->fpsToggle->isOn());

    // The view is made when the toggle is first switched on. Switching off merely disables its
    // text, so switching on again must bring back the same view and not add a second one.
    menu->fpsToggle->SetIsOn(true);
    vantu::FpsView* view = service->fpsView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->text->enabled());
    menu->fpsToggle->SetIsOn(false);
    EXPECT_FALSE(view->text->enabled());
    menu->fpsToggle->SetIsOn(true);
    EXPECT_EQ(service->fpsView(), view);
    EXPECT_EQ(Count<vantu::FpsView>(), 1);

    testsupport::LogCapture log;
    menu->mediationDebuggerButton->onClick.Invoke();
    EXPECT_TRUE(log.HasInfo("Show MediationDebugger"));
    EXPECT_NE(platform::AdNetwork::Get().mediationDebugger(), nullptr);

    menu->nextLevelButton->onClick.Invoke();
    menu->prevLevelButton->onClick.Invoke();
    // The two buttons share one callback and differ in the sign of the step: next passes 1 and
    // previous passes -1.
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));
}

TEST_F(ServiceScreensTest, FrameRateViewSmoothsAndFollowsSpikes) {
    Start();
    vantu::FpsView view;
    view.systemService = service;
    // With a weight of 1 the newest frame replaces the running values entirely, so a single step
    // of 1/60 s already gives 60.0 for both the average and the spike figure.
    view.interpolation = 1;
    view.Step(1.0f / 60);
    EXPECT_EQ(view.Text(), "AVG: 60.0\nSPK: 60.0\n675x1463 dpi=250");

    view.interpolation = 0.05f;
    for (int i = 0; i < 400; ++i) view.Step(1.0f / 60);
    // One frame of 0.5 s enters with a weight of 0.05. The smoothed time goes from 0.0167 to
    // 0.0167 + 0.4833 * 0.05 = 0.0408 s, an average of about 24.5 frames per second.
    view.Step(0.5f);
    const float avg = 1 / view.frameTime;
    // frameTimePowered holds a smoothed power of the frame time, so the matching root has to be
    // taken before it can be turned into a rate. The slow frame alone would give 2 per second, and
    // the result must stay near that.
    const float spike = 1 / std::pow(view.frameTimePowered, 1 / view.spikePower);
    EXPECT_NEAR(avg, 1 / (1.0f / 60 + (0.5f - 1.0f / 60) * 0.05f), 0.05f);
    EXPECT_LT(spike, 3.0f);  // the power mean is dominated by the slow frame

    // Out-of-range smoothing is limited to 0..1.
    const float before = view.frameTime;
    // Limited to 0, the new frame gets no weight, so the stored time must stay exactly equal and
    // not just close.
    view.interpolation = -3;
    view.Step(1.0f);
    EXPECT_EQ(view.frameTime, before);
    // Limited to 1, the new frame replaces the old value, leaving exactly 0.25.
    view.interpolation = 7;
    view.Step(0.25f);
    EXPECT_EQ(view.frameTime, 0.25f);
}

TEST_F(ServiceScreensTest, ReviewFlowErrorsAreLoggedAndEndTheRequest) {
    // Each case sets up an error at one of the two stages, or none. The infos then tell how far
    // the sequence got: one line if the request fails, three if the launch is reached.
    struct Case {
        const char* requestError;
        const char* launchError;
        std::vector<std::string> infos;
        std::string error;  // empty: none
    } cases[] = {
        {"ErrorRequestingFlow",
         "",
         {"CoAndroidReview: RequestReviewFlow()"},
         "RequestReviewFlow Error: ErrorRequestingFlow"},
        {"",
         "ErrorLaunchingFlow",
         {"CoAndroidReview: RequestReviewFlow()", "CoAndroidReview: LauncheReviewFlow()",
          "CoAndroidReview end : ErrorLaunchingFlow"},
         "LaunchReviewFlow Error: ErrorLaunchingFlow"},
        {"",
         "",
         {"CoAndroidReview: RequestReviewFlow()", "CoAndroidReview: LauncheReviewFlow()",
          "CoAndroidReview end : NoError"},
         ""},
    };
    for (const Case& c : cases) {
        ServiceSettings::Get().reviewRequestError = c.requestError;
        ServiceSettings::Get().reviewLaunchError = c.launchError;
        testsupport::LogCapture log;
        auto run = platform::Sequences::Start(vantu::StoreReview::CoRequestReview());
        frames->Run(3);
        if (c.error.empty()) {
            // The prompt comes up only when neither stage fails, and the sequence then waits until
            // it is answered. In the failing cases it must have ended by itself within the three
            // frames already run.
            ASSERT_NE(StoreReviewPrompt::dialog(), nullptr);
            StoreReviewPrompt::Answer(0);
            frames->Run(2);
        } else {
            EXPECT_EQ(StoreReviewPrompt::dialog(), nullptr) << c.requestError << c.launchError;
        }
        EXPECT_FALSE(run.running()) << c.requestError << c.launchError;
        std::vector<std::string> infos;
        for (const auto& l : log.lines)
            if (l.type == platform::LogType::Info && l.message.rfind("CoAndroidReview", 0) == 0)
                infos.push_back(l.message);
        // The lists are compared whole and in order, so a missing, extra or reordered line fails.
        // The texts must match the logged spelling letter for letter.
        EXPECT_EQ(infos, c.infos);
        if (c.error.empty())
            EXPECT_EQ(platform::Log::Count(platform::LogType::Error), 0);
        else
            EXPECT_TRUE(log.HasError(c.error)) << c.error;
        // The counts are kept outside the capture. Without this reset, the errors of the first two
        // cases would still be counted when the last case expects zero.
        platform::Log::ResetCounts();
    }
}

TEST_F(ServiceScreensTest, AFailedReviewStillCountsAsRequested) {
    ServiceSettings::Get().reviewRequestError = "PlayStoreNotFound";
    Start();
    // 2500 s is past the play time at which a review takes the place of an interstitial, so the
    // call below goes to the review and not to an ad.
    service->saveData()->totalPlayTime = 2500;
    auto run = platform::Sequences::Start(service->CoShowInterstitial("normal"));
    frames->Run(3);
    EXPECT_FALSE(run.running());
    // The flag is set although the store returned an error, and the event is sent as well, so a
    // failing store is not asked again at every later interstitial.
    EXPECT_TRUE(service->saveData()->reviewRequested);
    EXPECT_EQ(EventNames().back(), "qz_store_review");
}

}  // namespace
