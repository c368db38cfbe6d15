// The endless mode as a player meets it: the hub made from its asset with the service
// stand-ins, the game scene asset and the shipped endless level, stepped frame by frame.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CoreServicesFixture.h"
#include "game/GameContext.h"
#include "game/GameRegistry.h"
#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/PlayerObj.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/run/FrameHooks.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/ServiceSettings.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

using tumblix::Main;
using tumblix::PlayerObj;

class EndlessFlow : public CoreServicesFixture {
protected:
    // Made before the hub: each test has a clock, world, tweens, hub and mode of its own.
    tumblix::GameContext context;

    void SetUp() override {
        CoreServicesFixture::SetUp();
        tumblix::RegisterAllGameComponents();
        // The frame runner steps the sequences already.
        platform::FrameHooks::Install(
            frames->loop, platform::FrameHooks::kPhysics | platform::FrameHooks::kTweens);
        _sub = platform::Log::Subscribe([this](const std::string& m, const std::string&,
                                               platform::LogType) { logs.push_back(m); });
        platform::GameObject* root =
            platform::Prefab::Instantiate("Prefabs/GameScene", nullptr, &frames->scene);
        ASSERT_NE(root, nullptr);
        main = root->GetComponentInChildren<Main>();
        ASSERT_NE(main, nullptr);
        hub->RemoteConfig()->SetDeadWait(0.5f);
        frames->Run(1);  // scene start
        ASSERT_TRUE(main->started());
    }
    void TearDown() override {
        platform::Log::Unsubscribe(_sub);
        CoreServicesFixture::TearDown();
    }

    tumblix::SaveData& Save() { return *hub->SaveData(); }
    PlayerObj* Player() const {
        return main->levelManager() ? main->levelManager()->PlayerObj() : nullptr;
    }
    int LevelId() const { return main->levelObject() ? main->levelObject()->id() : 0; }
    // Enters the endless mode as the mode button does, past the first-run intro.
    void Enter(bool seenIntro = true) {
        Save().unlockInfinity = true;
        Save().hasPlayInfinity = seenIntro;
        main->SwitchInfinityMode(true);
        ASSERT_TRUE(Main::infinityMode);
        Hold();
    }
    // The shipped road has walls and moving traps; a ball held high above its start only
    // dies when a test says so.
    void Hold() {
        PlayerObj* p = Player();
        platform::RigidBody* body = p ? p->GetRigidbody() : nullptr;
        if (!body) return;
        body->SetKinematic(true);
        body->gameObject()->transform().SetPosition(p->Position() + platform::Vec3{0, 50, 0});
    }
    int Count(const std::string& name) {
        int n = 0;
        for (auto& e : Events()) n += e["name"] == name;
        return n;
    }
    // Kills the ball and runs frames until the endless level has been loaded again.
    void DieAndRestart(int maxFrames = 600) {
        const int id = LevelId();
        Player()->Die();
        for (int i = 0; i < maxFrames && LevelId() == id; ++i) frames->Run(1);
        ASSERT_NE(LevelId(), id) << "the endless run did not restart";
        Hold();
    }

    Main* main = nullptr;
    std::vector<std::string> logs;

private:
    int _sub = 0;
};

TEST_F(EndlessFlow, RestartsTryAnAdOnlyPastTheIntervalAndResetTheTimerOnlyWhenOneShows) {
    platform::ServiceSettings::Get().adLoadFailures = 1;  // the first interstitial load fails
    const int countBefore = Save().totalLevelCount;
    Enter();
    auto tried = [&] { return Count("qz_before_show_interstitial"); };

    // Due, but no ad is loaded yet: tried, not shown, the timer keeps running.
    main->SetInterstitialTimer(15);
    DieAndRestart();
    EXPECT_EQ(tried(), 1);
    EXPECT_EQ(Count("interstitial_not_ready"), 1);
    EXPECT_FALSE(hub->systemService->LastAdShown());
    EXPECT_GT(main->interstitialTimer(), 16.5f);  // 15 + the dead-wait and the extra 1.2 s

    for (int i = 0; i < 600 && !hub->systemService->InterstitialReady(); ++i) frames->Run(1);
    ASSERT_TRUE(hub->systemService->InterstitialReady());

    // Due and loaded: the ad shows; neither its time nor the play clock runs while it is up.
    Player()->Die();
    for (int i = 0; i < 300 && !hub->AdPlaying(); ++i) frames->Run(1);
    ASSERT_TRUE(hub->AdPlaying());
    const float timer = main->interstitialTimer();
    const double play = Save().playTime;
    const float level = hub->levelFrameTimeSum;
    frames->RunFor(2);
    EXPECT_FLOAT_EQ(main->interstitialTimer(), timer);
    EXPECT_DOUBLE_EQ(Save().playTime, play);
    EXPECT_NEAR(hub->levelFrameTimeSum - level, 2.0f, 0.05f);
    const int shownId = LevelId();
    platform::AdNetwork::Get().CloseShowingAd();
    frames->Run(3);
    ASSERT_NE(LevelId(), shownId);
    Hold();
    EXPECT_FALSE(main->sequenceRunning());
    EXPECT_TRUE(hub->systemService->LastAdShown());
    EXPECT_LT(main->interstitialTimer(), 0.1f);
    EXPECT_EQ(tried(), 2);

    // Not due: no ad is asked for and the timer goes on.
    frames->RunFor(3);
    DieAndRestart();
    EXPECT_EQ(tried(), 2);
    EXPECT_NEAR(main->interstitialTimer(), 3 + 0.5f + 1.2f, 0.1f);

    bool logged = false;
    for (const std::string& l : logs)
        logged |= l.rfind("Interstitial Timer : ", 0) == 0 &&
                  l.find("   Interval For Infinity: 15") != std::string::npos;
    EXPECT_TRUE(logged);
    // The entry and three restarts start a run each; three runs ended.
    frames->Run(2);
    EXPECT_EQ(Count("level_start_infinity"), 4);
    EXPECT_EQ(Count("level_end_infinity"), 3);
    EXPECT_EQ(Save().totalLevelCount, countBefore + 4);
}

TEST_F(EndlessFlow, AnInstantEndSkipsTheExtraWaitAndAnOrdinaryDeathWaitsForIt) {
    Enter();
    struct Case {
        float deadTimer;
        float least, most;  // seconds until the level is loaded again
    } cases[] = {{std::numeric_limits<float>::max(), 0, 0.1f}, {0, 1.7f - 0.05f, 1.8f}};
    for (const Case& c : cases) {
        const int id = LevelId();
        Player()->Die();
        Player()->DeadTimer = c.deadTimer;
        int n = 0;
        for (; n < 600 && LevelId() == id; ++n) frames->Run(1);
        Hold();
        EXPECT_GE(n / 60.0f, c.least) << c.deadTimer;
        EXPECT_LE(n / 60.0f, c.most) << c.deadTimer;
    }
}

TEST_F(EndlessFlow, TheFirstRunHidesTheBallBehindTheIntroForTwoAndAHalfSeconds) {
    Enter(false);
    platform::GameObject* ball = Player()->gameObject();
    EXPECT_TRUE(ball->activeSelf());
    frames->Run(2);
    EXPECT_FALSE(ball->activeSelf());
    EXPECT_TRUE(main->_introAnim->activeSelf());
    frames->RunFor(2.3f);
    EXPECT_FALSE(ball->activeSelf());
    EXPECT_FALSE(Save().hasPlayInfinity);
    frames->RunFor(0.3f);
    EXPECT_TRUE(ball->activeSelf());
    EXPECT_FALSE(main->_introAnim->activeSelf());
    EXPECT_TRUE(Save().hasPlayInfinity);

    DieAndRestart();  // later runs have no intro
    frames->Run(10);
    EXPECT_TRUE(Player()->gameObject()->activeSelf());
    EXPECT_FALSE(main->_introAnim->activeSelf());
}

TEST_F(EndlessFlow, ASuspensionIsTakenOffTheRunsTime) {
    struct Case {
        double suspended;
        float levelTime;  // reported at the end of a run of 10 s plus the 0.5 s dead-wait
    } cases[] = {{4, 6500}, {30, 500}};
    Enter();
    for (const Case& c : cases) {
        main->SetInterstitialTimer(0);  // no ad is due at the restart
        frames->RunFor(10);
        frames->scene.SendApplicationPause(true);
        frames->clock += c.suspended;
        frames->scene.SendApplicationPause(false);
        DieAndRestart();
        frames->Run(1);
        const auto events = Events();
        const nlohmann::json* end = nullptr;
        for (auto& e : events)
            if (e["name"] == "level_end_infinity") end = &e;
        ASSERT_NE(end, nullptr);
        EXPECT_NEAR(Param(*end, "level_time_infinity").get<float>(), c.levelTime, 50)
            << c.suspended;
    }
}

TEST_F(EndlessFlow, ANewBestIsSavedAtOnceAndShownAfterTheRestart) {
    Enter();
    Player()->logNumber = 6;
    frames->Run(1);
    EXPECT_EQ(Save().bestScoreLogN, 6);
    EXPECT_EQ(main->_bestScoreText->text, "BEST\n64");
    DieAndRestart();
    EXPECT_LT(Player()->logNumber, 6);
    EXPECT_EQ(main->bestScoreLogN(), 6);
    EXPECT_EQ(main->_bestScoreText->text, "BEST\n64");
}

TEST_F(EndlessFlow, TheSceneButtonsEnterAndLeaveTheMode) {
    Save().unlockInfinity = true;
    Save().hasPlayInfinity = true;
    frames->RunFor(1);
    const std::string numbered = main->levelObject()->name;
    const int starts = Count("level_start");
    main->_infinityModeButton->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_TRUE(Main::infinityMode);
    EXPECT_EQ(main->levelObject()->name, "InfinityLevel");
    EXPECT_TRUE(main->_infinityModeUi->activeInHierarchy());
    frames->RunFor(1);
    main->_normalModeButton->onClick.Invoke();
    EXPECT_FALSE(Main::infinityMode);
    EXPECT_EQ(main->levelObject()->name, numbered);
    EXPECT_TRUE(main->_normalModeUi->activeInHierarchy());
    frames->Run(2);
    EXPECT_EQ(Count("level_start_infinity"), 1);
    EXPECT_EQ(Count("level_start"), starts);  // going back sends no start report
}

}  // namespace
