/*
 * Checks the ways a service setting can change: a services.json in the data folder, name=value
 * texts from the command line, and a JSON object fed to ApplyJson. The first two act on the one
 * shared object behind Get(), so the fixture reloads it after each test, while the write and
 * read-back test works on objects of its own. A bad value is expected to be skipped and logged
 * while its neighbours still apply.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "framework/TempDataDir.h"
#include "platform/services/ServiceSettings.h"
#include "support/LogCapture.h"

using platform::ServiceSettings;

namespace {

class ServiceSettingsTest : public TempDataDir {
protected:
    void TearDown() override {
        // The file goes before the reload, so the shared settings fall back to the defaults asset
        // and no override reaches the next test. The base class comes last because dir is still
        // needed here.
        std::filesystem::remove(dir / "services.json");
        ServiceSettings::Reload();
        TempDataDir::TearDown();
    }
    void WriteFile(const std::string& text) {
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before Reload reads it.
        std::ofstream(dir / "services.json") << text;
        ServiceSettings::Reload();
    }
};

TEST_F(ServiceSettingsTest, DataFolderFileOverridesTheDefaultsAssetAndSkipsBadMembers) {
    ServiceSettings::Reload();
    // Both are copies taken before the override, and the non-empty checks keep the later
    // comparisons from passing on two blanks.
    const std::string assetUrl = ServiceSettings::Get().privacyPolicyUrl;
    const std::string assetBanner = ServiceSettings::Get().Key("bannerAdUnitId");
    ASSERT_FALSE(assetUrl.empty());
    ASSERT_FALSE(assetBanner.empty());

    testsupport::LogCapture log;
    WriteFile(R"({"adFillRate": 0.25, "reachable": false, "adCountryCode": "CN",
                  "adLoadFailures": "three", "noSuchSetting": 1,
                  "keys": {"interstitialAdUnitId": "0123456789abcdef", "bannerAdUnitId": 7}})");
    const ServiceSettings& s = ServiceSettings::Get();
    EXPECT_FLOAT_EQ(s.adFillRate, 0.25f);
    EXPECT_FALSE(s.reachable);
    EXPECT_EQ(s.adCountryCode, "CN");
    EXPECT_EQ(s.adLoadFailures, 0);
    EXPECT_EQ(s.Key("interstitialAdUnitId"), "0123456789abcdef");
    EXPECT_EQ(s.Key("bannerAdUnitId"), assetBanner) << "a key that is not a text is skipped";
    EXPECT_EQ(s.privacyPolicyUrl, assetUrl) << "members the file leaves out keep the asset's value";
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "Service setting adLoadFailures"));
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "Service setting noSuchSetting"));
    EXPECT_TRUE(log.Has(platform::LogType::Warning, "Service setting keys.bannerAdUnitId"));
}

TEST_F(ServiceSettingsTest, BrokenFileIsLoggedAndLeavesTheDefaults) {
    // A cut-off object, a valid array, nothing at all, and bytes that are not UTF-8. The first
    // holds adFillRate 0.5 before the cut, so reading 1.0 shows that no part of a broken file is
    // applied.
    for (const char* text : {"{\"adFillRate\": 0.5", "[1, 2]", "", "\xff\xfe"}) {
        testsupport::LogCapture log;
        WriteFile(text);
        EXPECT_FLOAT_EQ(ServiceSettings::Get().adFillRate, 1.0f) << text;
        EXPECT_TRUE(ServiceSettings::Get().reachable);
        EXPECT_TRUE(log.HasError("Service settings are not a JSON object")) << text;
    }
}

TEST_F(ServiceSettingsTest, CommandLineAssignments) {
    ServiceSettings::Reload();
    testsupport::LogCapture log;
    std::vector<std::string> args{"tumblix",         "--service",
                                  "reachable=false", "--headless",
                                  "--service",       "adInitDelay=2",
                                  "--service",       "adCountryCode=CHN",
                                  "--service",       "keys.bannerAdUnitId=",
                                  "--service",       "privacyPolicyUrl=https://a.example/p?x=1",
                                  "--service",       "adLoadFailures=1.5",
                                  "--service",       "bogus=1",
                                  "--service"};
    std::vector<char*> argv;
    // The reference matters: argv must point into the strings of args, and pointers into loop
    // copies would dangle.
    for (auto& a : args) argv.push_back(a.data());
    ServiceSettings& s = ServiceSettings::Get();
    // The list has no closing null pointer, and its last --service has no value after it, so
    // reading has to stop at the count.
    s.ApplyCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_FALSE(s.reachable);
    EXPECT_FLOAT_EQ(s.adInitDelay, 2.0f);
    EXPECT_EQ(s.adCountryCode, "CHN");
    EXPECT_EQ(s.Key("bannerAdUnitId"), "") << "an empty id turns the banner off";
    EXPECT_EQ(s.privacyPolicyUrl, "https://a.example/p?x=1") << "only the first = splits";
    EXPECT_EQ(s.adLoadFailures, 0);
    EXPECT_TRUE(log.HasError("Service setting adLoadFailures"));
    EXPECT_TRUE(log.HasError("Service setting bogus"));

    for (const char* bad : {"reachable", "=true", "reachable=maybe", "adFillRate=fast"})
        EXPECT_FALSE(s.Apply(bad)) << bad;
    // Still false from the command line: the refused reachable=maybe did not touch it.
    EXPECT_FALSE(s.reachable);
}

// A recording's header holds exactly this text for the built-in settings, and every setting
// it holds reads back as it was written.
TEST_F(ServiceSettingsTest, EverySettingIsWrittenAndReadBackUnderOneName) {
    // nlohmann::json keeps object keys sorted, so the text is alphabetical whatever order ToJson
    // fills it in. adRevenue shows the digits of a float widened to double, the nearest float to
    // 0.0025.
    EXPECT_EQ(
        ServiceSettings().ToJson().dump(),
        R"({"adAutoClose":false,"adConsentDialogState":"DoesNotApply","adCountdown":5.0,)"
        R"("adCountryCode":"US","adFillRate":1.0,"adHasUserConsent":false,)"
        R"("adInitDelay":0.5,"adLoadFailures":0,"adLoadLatency":1.0,)"
        R"("adReportsHidden":true,"adRevenue":0.0024999999441206455,"analyticsAvailable":true,)"
        R"("analyticsStartThrows":false,"keys":{},"language":"","pretendVibrator":false,)"
        R"("privacyPolicyUrl":"","reachable":true,"reviewAutoClose":false,)"
        R"("reviewLaunchError":"","reviewRequestError":""})");

    ServiceSettings changed;
    changed.analyticsAvailable = false;
    changed.analyticsStartThrows = true;
    changed.adInitDelay = 1.5f;
    changed.adLoadLatency = 2.5f;
    changed.adFillRate = 0.25f;
    changed.adLoadFailures = 3;
    changed.adCountdown = 7.0f;
    changed.adRevenue = 0.5f;
    changed.adAutoClose = true;
    changed.adReportsHidden = false;
    changed.adCountryCode = "CN";
    changed.adHasUserConsent = true;
    changed.adConsentDialogState = "Applies";
    changed.reachable = false;
    changed.pretendVibrator = true;
    changed.language = "ja";
    changed.privacyPolicyUrl = "https://a.example/p";
    changed.reviewRequestError = "NetworkError";
    changed.reviewLaunchError = "Unknown";
    changed.reviewAutoClose = true;
    changed.keys["bannerAdUnitId"] = "b";
    const nlohmann::json written = changed.ToJson();
    // Guards the round trip below: a setting that kept its default would read back equal even if
    // ApplyJson ignored it. A newly written setting that is not changed above fails here by name.
    for (auto it = written.begin(); it != written.end(); ++it)
        EXPECT_NE(*it, ServiceSettings().ToJson()[it.key()]) << it.key() << " left at its default";

    testsupport::LogCapture log;
    ServiceSettings read;
    read.ApplyJson(written, "test");
    EXPECT_EQ(read.ToJson(), written);
    EXPECT_FALSE(log.Has(platform::LogType::Warning, "Service setting"));
}

}  // namespace
