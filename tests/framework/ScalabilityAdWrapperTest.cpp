/*
 * Starts an ad wrapper in a small scene and checks which SDKs it brings up, when the banner
 * appears and what is passed on to attribution. The keys come from a registered holder whose
 * values the tests change before activating the wrapper's object. Frames then run until the ad
 * network is ready, and the results are read from the network's state and from the calls in the
 * tracking log.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ServiceFrames.h"
#include "TempDataDir.h"
#include "framework/AdKeysManual.h"
#include "framework/HiddenCommand.h"
#include "framework/ScalabilityAdWrapper.h"
#include "platform/core/GameObject.h"
#include "platform/services/AttributionTracker.h"
#include "platform/services/JsonLines.h"
#include "platform/services/TrackingLog.h"
#include "platform/ui/Image.h"
#include "support/LogCapture.h"

using platform::AdNetwork;
using vantu::ScalabilityAdWrapper;

namespace {

// The registry is given this type, not an object, so the values are static for the tests to
// change. They outlive a test, which is why SetUp assigns them again.
class WrapperKeys : public vantu::AdKeys {
public:
    std::optional<std::string> MediationSdkKey() const override { return mediation; }
    std::optional<std::string> BannerAdUnitId() const override { return banner; }
    std::optional<std::string> InstallTrackerApiKey() const override { return tracker; }
    std::optional<std::string> AttributionAppToken() const override { return "apptoken0001"; }
    static inline std::string mediation, banner, tracker;
};

class ScalabilityAdWrapperTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        vantu::AdKeys::ClearRegistry();
        // A holder registered with true does not count as a product holder: the last test
        // registers it alone and gets the missing-class error.
        vantu::AdKeys::Register<vantu::AdKeysManual>("AdKeysManual", true);
        vantu::AdKeys::Register<WrapperKeys>("WrapperKeys");
        WrapperKeys::mediation = "key";
        WrapperKeys::banner = "banner01";
        WrapperKeys::tracker = "TRACKER";
        platform::AttributionTracker::Reset();
        frames = std::make_unique<ServiceFrames>();
        auto* g = frames->scene.CreateObject("AdBootstrap");
        // Kept inactive while it is put together, so that the keys and hiddenCommand are in place
        // before Start() activates it.
        g->SetActive(false);
        wrapper = g->AddComponent<ScalabilityAdWrapper>();
        command = g->AddComponent<vantu::HiddenCommand>();
        // One character, so that the single press and release in Tap() is enough.
        command->password = "1";
        wrapper->hiddenCommand = command;
    }
    void TearDown() override {
        // The frame runner goes first, clearing the scene while the key registry and data folder
        // still exist. The raw wrapper and command pointers are not usable after this.
        frames.reset();
        vantu::AdKeys::ClearRegistry();
        TempDataDir::TearDown();
    }
    void Start() {
        wrapper->gameObject()->SetActive(true);
        frames->Run(1);
    }
    void Tap() {
        command->OnPointer(true, 1, 1);
        command->OnPointer(false, 1, 1);
    }
    // Gives the names of the logged tracking calls in the order they were written.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (auto& l : platform::JsonLines::Read(platform::TrackingLog::File()))
            out.push_back(l["call"]);
        return out;
    }
    std::unique_ptr<ServiceFrames> frames;
    ScalabilityAdWrapper* wrapper = nullptr;
    vantu::HiddenCommand* command = nullptr;
};

TEST_F(ScalabilityAdWrapperTest, StartsTheSdksAndMakesTheBannerOnceReady) {
    Start();
    // One frame is not enough: the mediation SDK is still starting, so there is no banner yet.
    EXPECT_FALSE(wrapper->mediationSdkInitComplete);
    EXPECT_EQ(AdNetwork::Get().banner(), nullptr);
    // The hidden command does nothing before the mediation SDK is up.
    Tap();
    EXPECT_EQ(AdNetwork::Get().mediationDebugger(), nullptr);

    // 0.6 seconds is 36 frames of 1/60, enough for the ad network to finish starting.
    frames->RunFor(0.6f);
    ASSERT_TRUE(AdNetwork::Get().IsInitialized());
    EXPECT_TRUE(wrapper->mediationSdkInitComplete);
    platform::GameObject* banner = AdNetwork::Get().banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->activeSelf());
    const platform::Color c = banner->Find("Strip")->GetComponent<platform::Image>()->color;
    EXPECT_EQ(c, (platform::Color{1, 1, 1, 0.8f}));
    Tap();
    EXPECT_NE(AdNetwork::Get().mediationDebugger(), nullptr);
    // Its revenue comes once it has loaded.
    EXPECT_EQ(Calls().back(), "check_att_status");
    frames->RunFor(1.1f);
    EXPECT_EQ(Calls().back(), "ad_revenue");

    // Made once: hiding it is not undone by later frames.
    AdNetwork::Get().HideBanner("banner01");
    frames->Run(3);
    EXPECT_FALSE(AdNetwork::Get().banner()->activeSelf());
    // A single ad_revenue entry also shows that the extra frames reported nothing twice.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"start", "register_ad_network_attribution",
                                                 "connect", "check_att_status", "ad_revenue"}));
}

TEST_F(ScalabilityAdWrapperTest, RevenueOfEveryKindGoesToAttributionInDollars) {
    // Without a banner there is no banner revenue, so the only entries are those from the two
    // events raised below.
    WrapperKeys::banner = "";
    Start();
    // The SDK has to be up before the revenue events are raised by hand.
    frames->RunFor(0.6f);
    AdNetwork::AdInfo info{"inter", "Placeholder", "normal", 0.01};
    AdNetwork::Get().onInterstitialRevenuePaid.Invoke("inter", info);
    info.placement = "";
    AdNetwork::Get().onRewardedRevenuePaid.Invoke("reward", info);
    auto lines = platform::JsonLines::Read(platform::TrackingLog::File());
    std::vector<nlohmann::json> revenue;
    for (auto& l : lines)
        if (l["call"] == "ad_revenue") revenue.push_back(l);
    ASSERT_EQ(revenue.size(), 2u);
    EXPECT_EQ(revenue[0]["currency"], "USD");
    EXPECT_EQ(revenue[0]["ad_unit"], "inter");
    EXPECT_EQ(revenue[0]["placement"], "normal");
    EXPECT_EQ(revenue[0]["network"], "Placeholder");
    EXPECT_DOUBLE_EQ(revenue[0]["revenue"].get<double>(), 0.01);
    // The info still says "inter", so the unit must come from the event's first argument and not
    // from the info.
    EXPECT_EQ(revenue[1]["ad_unit"], "reward");
}

TEST_F(ScalabilityAdWrapperTest, EmptyBannerIdOrDisabledBannerMakesNoBanner) {
    // The first pass has an empty id with the banner enabled, the second a valid id with it
    // disabled. The fixture's own wrapper is never activated here, so it can't make a banner.
    for (bool emptyId : {true, false}) {
        AdNetwork::Reset();
        auto* g = frames->scene.CreateObject("Bootstrap");
        g->SetActive(false);
        auto* w = g->AddComponent<ScalabilityAdWrapper>();
        WrapperKeys::banner = emptyId ? "" : "banner01";
        w->bannerEnabled = emptyId;  // an empty id wins even when the banner is enabled
        g->SetActive(true);
        // A full second is well past the 0.6 seconds after which a banner exists in the first
        // test.
        frames->RunFor(1);
        EXPECT_TRUE(AdNetwork::Get().IsInitialized());
        EXPECT_EQ(AdNetwork::Get().banner(), nullptr) << emptyId;
        frames->scene.Destroy(g);
        frames->Run(1);
    }
}

TEST_F(ScalabilityAdWrapperTest, MissingKeysAreLoggedAndThoseSdksLeftAlone) {
    WrapperKeys::mediation = "";
    WrapperKeys::tracker = "";
    // Created before Start(), since the errors are logged during start-up.
    testsupport::LogCapture log;
    Start();
    frames->RunFor(1);
    EXPECT_TRUE(log.HasError("ScalabilityAdWrapper: no mediation SDK key"));
    EXPECT_TRUE(log.HasError("ScalabilityAdWrapper: no install-tracking key"));
    EXPECT_FALSE(AdNetwork::Get().IsInitialized());
    // The flag is set even though the network never started. It means there is nothing left to
    // wait for, so code that needs a working network has to ask IsInitialized().
    EXPECT_TRUE(wrapper->mediationSdkInitComplete);
    EXPECT_EQ(AdNetwork::Get().banner(), nullptr);
    // Compared with a full start, the register, connect and check_att_status calls are all absent.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"start"}));  // attribution still starts
}

TEST_F(ScalabilityAdWrapperTest, NoProductHolderFallsBackToTheEmptyBase) {
    // Drops the WrapperKeys that SetUp registered, leaving only the manual holder.
    vantu::AdKeys::ClearRegistry();
    vantu::AdKeys::Register<vantu::AdKeysManual>("AdKeysManual", true);
    testsupport::LogCapture log;
    Start();
    // The Japanese text says that no class derived from AdKeys was found.
    EXPECT_TRUE(log.HasError("AdKeys の派生クラスが見当たりません。"));
    // The holder is never null here; its keys are merely unset, so the SDKs are skipped as with
    // empty keys.
    ASSERT_NE(wrapper->adKeys(), nullptr);
    EXPECT_FALSE(vantu::AdKeys::IsSet(wrapper->adKeys()->MediationSdkKey()));
    EXPECT_FALSE(AdNetwork::Get().IsInitialized());
}

}  // namespace
