#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game/CoreServicesFixture.h"
#include "platform/services/TrackingLog.h"

namespace {

class ServicesStartup : public CoreServicesFixture {};

TEST_F(ServicesStartup, UserPropertiesGoFirstThenAppOpenThenTheLevel) {
    frames->Run(1);
    EXPECT_TRUE(platform::JsonLines::Read(platform::AnalyticsService::EventsFile()).empty());
    frames->RunFor(1.5f);
    hub->OnLevelStart(0, "Level1");
    const auto lines = platform::JsonLines::Read(platform::AnalyticsService::EventsFile());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["kind"], "user_property");
    EXPECT_EQ(lines[0]["name"], "test_group_0");
    EXPECT_EQ(lines[0]["value"], hub->SaveData()->GetTestGroup(0).value_or("?"));
    EXPECT_EQ(lines[1]["name"], "app_open");
    EXPECT_EQ(lines[1]["parameters"][0]["name"], "arg");
    EXPECT_EQ(lines[2]["name"], "level_start");
    EXPECT_EQ(lines[2]["parameters"][2]["name"], "play_time");

    // The bootstrap started attribution and install tracking with the configured keys,
    // and the banner strip is up.
    bool attribution = false, connected = false;
    for (auto& l : platform::JsonLines::Read(platform::TrackingLog::File())) {
        attribution |= l["call"] == "start";
        connected |= l["call"] == "connect";
    }
    EXPECT_TRUE(attribution);
    EXPECT_TRUE(connected);
    ASSERT_NE(platform::AdNetwork::Get().banner(), nullptr);
    EXPECT_TRUE(platform::AdNetwork::Get().banner()->activeSelf());
}

TEST_F(ServicesStartup, ReportsMadeBeforeTheServicesAreReadyKeepTheirQueueOrder) {
    hub->OnLevelStart(0, "Level1");  // first frame: analytics still starting
    hub->OnLevelFail(0, "Level1", 2, {0, 0, 0});
    frames->RunFor(1.5f);
    std::vector<std::string> names;
    for (auto& l : platform::JsonLines::Read(platform::AnalyticsService::EventsFile()))
        names.push_back(l["name"]);
    // The app-open event is queued when analytics starts, behind the earlier reports.
    EXPECT_EQ(names, (std::vector<std::string>{"test_group_0", "level_start", "qz_level_failure",
                                               "app_open"}));
}

// The banner is up from the SDK's start, before the ad service has registered its
// callbacks; its revenue must still reach analytics, like an interstitial's, and each
// reaches attribution as well.
TEST_F(ServicesStartup, EveryShownAdsRevenueReachesAnalyticsAndAttribution) {
    frames->RunFor(3);  // SDK up, banner shown and loaded, interstitial loaded
    ASSERT_TRUE(hub->systemService->InterstitialReady());
    auto run = platform::Sequences::Start(hub->CoShowInterstitial("normal"));
    frames->Run(2);
    platform::AdNetwork::Get().CloseShowingAd();
    frames->Run(5);
    ASSERT_FALSE(run.running());

    auto countOf = [](const std::vector<std::string>& placements, const std::string& p) {
        return std::count(placements.begin(), placements.end(), p);
    };
    std::vector<std::string> analytics, attribution;
    for (auto& e : Events())
        if (e["name"] == "qz_revenue") analytics.push_back(Param(e, "placement"));
    for (auto& l : platform::JsonLines::Read(platform::TrackingLog::File()))
        if (l["call"] == "ad_revenue") attribution.push_back(l["ad_unit"]);
    EXPECT_EQ(countOf(analytics, "banner"), 1);
    EXPECT_EQ(countOf(analytics, "interstitial"), 1);
    EXPECT_EQ(attribution.size(), 2u);
}

}  // namespace
