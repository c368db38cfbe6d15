/*
 * Drives the hub's level, pause, ad and settings calls and checks the traces they leave in the
 * save data, the hub's timers and the analytics and tracking logs. Stepped frames or direct
 * changes move the clock, so elapsed times can be predicted. Tests that rely on analytics,
 * attribution or a loaded ad run frames first until that service is up. The last test follows one
 * settings value from the save, through the hub's record, into the road's curvature query.
 */
#include <gtest/gtest.h>

#include "CoreServicesFixture.h"
#include "audio/SoundSynthesizer.h"
#include "framework/SystemService.h"
#include "game/Ball.h"
#include "game/RemoteConfig.h"
#include "geometry/RoadFixture.h"
#include "platform/core/GameObject.h"
#include "platform/services/TrackingLog.h"
#include "support/LogCapture.h"

using tumblix::CoreServices;

namespace {

class CoreServicesTest : public CoreServicesFixture {};

TEST_F(CoreServicesTest, FreshInstallAssignsTestGroupsBeforeTheFirstScene) {
    EXPECT_EQ(CoreServices::Instance, hub);
    EXPECT_TRUE(hub->SaveData()->TestGroupAssigned());
    const auto group = hub->SaveData()->GetTestGroup(0);
    ASSERT_TRUE(group);
    // Which of the two groups an install gets is left open, so either one passes.
    EXPECT_TRUE(*group == "SubmergedBall_on" || *group == "SubmergedBall_off") << *group;
    EXPECT_FALSE(hub->soundSynthesizer->gameObject()->activeSelf());
    hub->EnableSoundSynthesizer();
    EXPECT_TRUE(hub->soundSynthesizer->gameObject()->activeSelf());
    EXPECT_EQ(hub->Vibrator(), hub->systemService);
    EXPECT_NE(hub->SoundManager(), nullptr);
}

TEST_F(CoreServicesTest, TwoDeathsThenAClear) {
    frames->RunFor(1);  // analytics ready
    const int before = hub->SaveData()->totalLevelCount;
    hub->OnLevelStart(0, "Level1");
    frames->RunFor(0.5f);
    // Positions are reported as whole thousandths. 1.2345 scales to about 1234.5 and must give
    // 1234, while 0.0015 scales to about 1.5 and must give 2. Plain truncation would fail the
    // second value, and always rounding halves up would fail the first.
    hub->OnLevelFail(0, "Level1", 8, {1.2345f, -0.5f, 10});
    frames->RunFor(0.5f);
    hub->OnLevelFail(0, "Level1", 16, {0.0015f, 0, 0});
    frames->RunFor(0.5f);
    hub->OnLevelEnd(0, "Level1", 2);
    frames->Run(2);
    EXPECT_EQ(hub->SaveData()->totalLevelCount, before + 3);
    // The saved level is the index of the cleared level plus one.
    EXPECT_EQ(hub->SaveData()->level, 1);

    // The level's reports; the banner's revenue comes in between.
    std::vector<nlohmann::json> events;
    for (auto& e : Events())
        if (e["name"] != "qz_revenue") events.push_back(e);
    std::vector<std::string> names;
    for (auto& e : events) names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"app_open", "level_start", "qz_level_failure",
                                               "qz_level_failure", "level_end"}));
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(Param(events[2], "ball_x"), 1234);
    EXPECT_EQ(Param(events[2], "ball_y"), -500);
    EXPECT_EQ(Param(events[2], "ball_z"), 10000);
    EXPECT_EQ(Param(events[2], "ball_number"), 8);
    EXPECT_EQ(Param(events[3], "ball_x"), 2);
    // The timers keep counting across the failed attempts.
    EXPECT_GE(Param(events[3], "level_fail_time").get<int>(), 990);
    EXPECT_EQ(Param(events[4], "failure"), 2);
    EXPECT_GE(Param(events[4], "level_time").get<int>(), 1490);
    // One frame at 60 per second lasts 16667 microseconds.
    EXPECT_NEAR(Param(events[4], "level_frame_time").get<int>(), 16667, 2);
    std::vector<std::string> order;
    for (auto& p : events[4]["parameters"]) order.push_back(p["name"]);
    EXPECT_EQ(order, (std::vector<std::string>{"index", "level_name", "level_frame_time",
                                               "play_time", "level_time", "failure"}));
}

TEST_F(CoreServicesTest, ClearMilestonesAtTenNotPast250) {
    // Counts the event calls logged so far. The checks compare against a starting count, so events
    // sent during startup don't matter.
    auto tokens = [] {
        int n = 0;
        for (auto& l : platform::JsonLines::Read(platform::TrackingLog::File()))
            if (l["call"] == "event") ++n;
        return n;
    };
    frames->Run(2);  // the attribution SDK starts with the first frame
    const int start = tokens();
    hub->SaveData()->totalLevelCount = 100;  // keep the start milestones out of the count
    // Index 8 clears level 9 and sends nothing; index 9 clears level 10 and sends one event. Index
    // 250, further down, lies past the last clear milestone and adds none.
    hub->OnLevelEnd(8, "L", 0);
    EXPECT_EQ(tokens(), start);
    hub->OnLevelEnd(9, "L", 0);
    EXPECT_EQ(hub->SaveData()->level, 10);
    EXPECT_EQ(tokens(), start + 1);
    hub->OnLevelEnd(250, "L", 0);
    EXPECT_EQ(tokens(), start + 1);
    // Start milestones go by the total count instead: from 9, one more counted start sends one
    // event.
    hub->SaveData()->totalLevelCount = 9;
    hub->CountLevelStart();
    EXPECT_EQ(tokens(), start + 2);
}

TEST_F(CoreServicesTest, SuspensionShrinksBothTimers) {
    struct Case {
        double suspended;
        // Both timers begin at 10. A suspension of 4 leaves 6, one of 30 stops at 0 rather than
        // going to -20, and a clock that went back by 5 adds nothing.
        float left;
    } cases[] = {{30, 0}, {4, 6}, {-5, 10}};
    for (const Case& c : cases) {
        hub->levelFrameTimeSum = 10;
        hub->levelTrialTime = 10;
        hub->OnApplicationPause(true);
        // The clock is moved by hand with no frame run, so only the pause handling can change the
        // timers.
        frames->clock += c.suspended;
        hub->OnApplicationPause(false);
        EXPECT_FLOAT_EQ(hub->levelFrameTimeSum, c.left) << c.suspended;
        EXPECT_FLOAT_EQ(hub->levelTrialTime, c.left) << c.suspended;
    }
    hub->OnApplicationPause(false);  // no suspension recorded: nothing changes
    EXPECT_FLOAT_EQ(hub->levelFrameTimeSum, 10);
}

TEST_F(CoreServicesTest, AdTimeIsNotPlayTimeButLevelTimersRun) {
    frames->RunFor(3);  // SDK up, interstitial loaded
    ASSERT_TRUE(hub->systemService->InterstitialReady());
    hub->OnLevelStart(0, "L");
    // The handle is kept so the test can ask later whether the sequence has finished.
    auto run = platform::Sequences::Start(hub->CoShowInterstitial("normal"));
    frames->Run(2);
    ASSERT_TRUE(hub->AdPlaying());
    const double play = hub->SaveData()->playTime;
    const float level = hub->levelFrameTimeSum;
    frames->RunFor(1);
    EXPECT_DOUBLE_EQ(hub->SaveData()->playTime, play);
    EXPECT_NEAR(hub->levelFrameTimeSum - level, 1.0f, 0.02f);
    platform::AdNetwork::Get().CloseShowingAd();
    // The sequence ends only after the ad is closed, and needs frames to notice that.
    frames->Run(2);
    EXPECT_FALSE(run.running());
    EXPECT_TRUE(hub->systemService->LastAdShown());
    frames->Run(10);
    EXPECT_GT(hub->SaveData()->playTime, play);
}

TEST_F(CoreServicesTest, VibrationChoiceIsSavedInBothRecords) {
    hub->SetEnableVibration(false);
    EXPECT_FALSE(hub->SaveData()->vibrationEnabled);
    EXPECT_FALSE(hub->Vibrator()->VibrationEnabled());
}

// The balls and the road read the hub's settings record: no second record of defaults
// (whose settings dump would read as the game's), and a drawn curvature factor reaches
// the road frame query.
TEST_F(CoreServicesTest, BallsAndTheRoadReadTheHubsSettings) {
    // Capture has to start before the settings are asked for, or a dump written by a second record
    // would be missed.
    testsupport::LogCapture logs;
    // Compares addresses, not values: the balls must use the very same record.
    EXPECT_EQ(&tumblix::Ball::Config(), hub->RemoteConfig());
    for (const auto& l : logs.lines) EXPECT_EQ(l.message.find("seVersion :"), std::string::npos);

    roadtest::Road road(roadtest::Winding(20, 0));
    road.generator->Generate(true);
    const vantu::RoadGenerator& g = *road.generator;
    // Two points of segment 8, away from its middle.
    const platform::Vec3 a = g.routeCurves[8].Evaluate(7.7f) + platform::Vec3{0, 0.5f, 0};
    const platform::Vec3 b = g.routeCurves[8].Evaluate(8.3f) + platform::Vec3{0, 0.5f, 0};
    auto curvatureAt = [&](platform::Vec3 p) {
        platform::Vec3 x, y, z, c;
        float w = 0, k = -1;
        EXPECT_TRUE(g.GetRoadVectors(x, y, z, c, w, k, p));
        return k;
    };
    tumblix::SaveData& save = *hub->SaveData();
    const int slot = hub->RemoteConfig()->GetTestIndex("CameraCurvatureFactor");
    for (const char* drawn :
         {"CameraCurvatureFactor_0", "CameraCurvatureFactor_-3", "CameraCurvatureFactor_2"}) {
        save.SetTestGroupCount(tumblix::RemoteConfig::TestGroupCount);
        save.SetTestGroup(slot, std::string(drawn));
        // The save is changed first, then the record reloads, so the factor checked below comes
        // from this draw.
        hub->RemoteConfig()->LoadManually();
        // The branch follows the loaded factor. Only a positive one makes the query depend on
        // where in the segment the point lies.
        const bool positive = hub->RemoteConfig()->CameraCurvatureFactor() > 0;
        const float ka = curvatureAt(a), kb = curvatureAt(b);
        if (positive) {
            EXPECT_NE(ka, kb) << drawn;
        } else {
            // Sampled at the segment's middle: one value for the whole segment.
            EXPECT_EQ(ka, g.routeCurves[8].EvaluateCurvature(8, 0.01f)) << drawn;
            EXPECT_EQ(kb, ka) << drawn;
        }
    }
}

}  // namespace
