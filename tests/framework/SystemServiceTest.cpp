/*
 * Checks the service's saved record and its A/B test draws, mostly on a service that belongs to no
 * scene. A record is loaded from a key-value store, repaired where values are unusable, changed in
 * memory and written back as JSON text. Restarts are imitated by resetting the shared store and
 * making a second service, so what the second one sees must have been written out. Draws are
 * stored in the record as "name_value" by slot, and the typed readers take them apart again.
 * Several tests seed the random generators, which makes their draws repeatable.
 */
#include <gtest/gtest.h>

#include <map>

#include "TempDataDir.h"
#include "framework/SaveDataBase.h"
#include "framework/SystemService.h"
#include "platform/core/Random.h"
#include "platform/store/KeyValueStore.h"
#include "support/DeepJson.h"

using platform::KeyValueStore;
using platform::Log;
using platform::LogType;
using vantu::SystemService;
using Entry = SystemService::AbTestEntry;

namespace {

// The service has no record until LoadSaveData or ManualStart is called, so each test does one of
// these before it uses saveData().
class SystemServiceTest : public TempDataDir {
protected:
    SystemService service;
    // Puts raw text where the record is kept, so that a following load meets it as if an earlier
    // run had written it.
    void Store(const std::string& text) {
        KeyValueStore::Shared().SetString(SystemService::kSaveDataKey, text);
    }
    // A service whose record holds exactly these drawn values.
    void Drawn(std::vector<std::string> values) {
        // Loading first makes sure that a record exists to write into. The values are set in
        // memory only and are not saved.
        service.LoadSaveData();
        service.saveData()->testGroupValues = std::move(values);
    }
};

TEST_F(SystemServiceTest, FirstAccessMakesADatedRecordAndLaterStartsReadIt) {
    // The result tells whether a new record was made: true on an empty store, false when a stored
    // one was read.
    EXPECT_TRUE(service.LoadSaveData());
    SystemService::SaveData* r = service.saveData();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->vibrationEnabled);
    EXPECT_EQ(r->msaa, 1);
    EXPECT_FLOAT_EQ(r->urpDpi, 250.0f);
    auto opened = SystemService::SaveData::ParseUtc(r->firstOpenTime);
    ASSERT_TRUE(opened);
    // The record is stamped with the current time, so a few seconds are allowed for the test to
    // get here.
    EXPECT_LE(std::abs(*opened - std::time(nullptr)), 5);
    EXPECT_EQ(SystemService::SaveData::FormatUtc(*opened), r->firstOpenTime);

    r->interstitialCount = 3;
    r->testGroupValues = std::vector<std::string>{"SubmergedBall_on"};
    service.Save();
    const std::string stored = KeyValueStore::Shared().GetString(SystemService::kSaveDataKey);
    EXPECT_EQ(stored.find('\n'), std::string::npos);
    EXPECT_LT(stored.find("totalPlayTime"), stored.find("firstOpenTime"));

    // Drops the open shared store, so that the next access has to read what was really written.
    KeyValueStore::ResetShared();
    SystemService again;
    EXPECT_FALSE(again.LoadSaveData());
    EXPECT_EQ(again.saveData()->interstitialCount, 3);
    EXPECT_EQ(again.saveData()->firstOpenTime, r->firstOpenTime);
    EXPECT_EQ(again.GetTestGroupRawValue(0), "SubmergedBall_on");
}

// Earlier builds stored exactly these texts; they must read back whole and be stored
// again byte for byte.
TEST_F(SystemServiceTest, TheStoredTextIsTheSameAsEarlierBuildsWrote) {
    // The order of the fields and the form of the numbers are part of the comparison. urpDpi is a
    // float, so 187.3f is written with the digits of its nearest float, 187.3000030517578, and a
    // whole number keeps its ".0".
    const std::string full =
        R"({"totalPlayTime":321.25,"vibrationEnabled":false,"soundEnabled":true,)"
        R"("testGroupAssigned":true,"reviewRequested":true,)"
        R"("testGroupValues":["SubmergedBall_on",""],"urpDpi":187.3000030517578,"msaa":4,)"
        R"("interstitialCount":7,"rewardedCount":3,"bannerCount":12,)"
        R"("firstOpenTime":"2024-05-01T12:34:56Z"})";
    const std::string noGroups =
        R"({"totalPlayTime":0.0,"vibrationEnabled":true,"soundEnabled":false,)"
        R"("testGroupAssigned":false,"reviewRequested":false,"testGroupValues":[],)"
        R"("urpDpi":250.0,"msaa":1,"interstitialCount":0,"rewardedCount":0,"bannerCount":0,)"
        R"("firstOpenTime":""})";
    SystemService::SaveData r;
    r.totalPlayTime = 321.25;
    r.vibrationEnabled = false;
    r.testGroupAssigned = true;
    r.reviewRequested = true;
    r.testGroupValues = std::vector<std::string>{"SubmergedBall_on", ""};
    r.urpDpi = 187.3f;
    r.msaa = 4;
    r.interstitialCount = 7;
    r.rewardedCount = 3;
    r.bannerCount = 12;
    r.firstOpenTime = "2024-05-01T12:34:56Z";
    EXPECT_EQ(r.ToJsonText(), full);
    SystemService::SaveData empty;
    empty.soundEnabled = false;
    EXPECT_EQ(empty.ToJsonText(), noGroups);

    for (const std::string& text : {full, noGroups}) {
        Store(text);
        Log::ResetCounts();
        EXPECT_FALSE(service.LoadSaveData());
        // Loading and saving without a change must give the same text back. The warning count,
        // reset for each text, shows that nothing was repaired on the way.
        service.Save();
        EXPECT_EQ(KeyValueStore::Shared().GetString(SystemService::kSaveDataKey), text);
        EXPECT_EQ(Log::Count(LogType::Warning), 0);
    }
}

TEST_F(SystemServiceTest, BrokenRecordTextsGiveANewRecord) {
    // This text is well formed, but its thousand nested arrays must be turned down like broken
    // text, even though they sit in a field the record does not know.
    const std::string deep = "{\"msaa\": 2, \"x\": " + testsupport::NestedArrays(1000) + "}";
    for (const std::string& text :
         {std::string("not json"), std::string("[1,2]"), std::string("{\"msaa\":"),
          std::string("null"), std::string("\"text\""), deep}) {
        Store(text);
        Log::ResetCounts();
        EXPECT_TRUE(service.LoadSaveData()) << text.substr(0, 40);
        EXPECT_FALSE(service.saveData()->firstOpenTime.empty());
        // A stored null also gives a new record, but the test asks for no logged exception in that
        // case.
        if (text != "null") {
            EXPECT_EQ(Log::Count(LogType::Exception), 1) << text;
        }
    }
}

TEST_F(SystemServiceTest, VerifyRepairsZerosAndWrongTypesKeepDefaults) {
    // Each field is judged by itself. Zeros that make no sense become 1 sample and 250 dpi, a text
    // in place of a bool leaves the default, an object in place of a list leaves the groups unset,
    // and the valid rewardedCount of 2 survives beside them.
    Store(
        "{\"msaa\":0,\"urpDpi\":0,\"vibrationEnabled\":\"yes\",\"rewardedCount\":2,"
        "\"testGroupValues\":{\"a\":1},\"unknown\":[1]}");
    // A damaged field does not make the record a new one, so the load still returns false.
    EXPECT_FALSE(service.LoadSaveData());
    const auto* r = service.saveData();
    EXPECT_EQ(r->msaa, 1);
    EXPECT_FLOAT_EQ(r->urpDpi, 250.0f);
    EXPECT_TRUE(r->vibrationEnabled);
    EXPECT_EQ(r->rewardedCount, 2);
    EXPECT_FALSE(r->testGroupValues);
    EXPECT_GE(Log::Count(LogType::Warning), 2);
}

TEST_F(SystemServiceTest, CountsAndPlayTimeOutOfRangeAreClamped) {
    // Negative values go to 0 and large ones to kMaxCount, including 99999999999, which does not
    // fit into 32 bits. The four warnings match the four clamped fields; msaa is in range and adds
    // none.
    Store(
        "{\"totalPlayTime\":-3.5,\"interstitialCount\":2147483647,\"rewardedCount\":-7,"
        "\"bannerCount\":99999999999,\"msaa\":2}");
    Log::ResetCounts();
    EXPECT_FALSE(service.LoadSaveData());
    const auto* r = service.saveData();
    EXPECT_EQ(r->totalPlayTime, 0.0);
    EXPECT_EQ(r->interstitialCount, vantu::SaveDataBase::kMaxCount);
    EXPECT_EQ(r->rewardedCount, 0);
    EXPECT_EQ(r->bannerCount, vantu::SaveDataBase::kMaxCount);
    EXPECT_EQ(r->msaa, 2);
    EXPECT_EQ(Log::Count(LogType::Warning), 4);
}

TEST_F(SystemServiceTest, TheGamesSingleTestFillsSlotZeroOnce) {
    platform::Random::Seed(7);
    int assigned = 0;
    service.ManualStart({Entry::CreateBool(0, "SubmergedBall")}, [&] { ++assigned; });
    EXPECT_EQ(assigned, 1);
    const auto* r = service.saveData();
    EXPECT_TRUE(r->testGroupAssigned);
    ASSERT_TRUE(r->testGroupValues);
    ASSERT_EQ(r->testGroupValues->size(), 1u);
    // Either outcome of the draw is accepted, so the test does not depend on the generator's
    // sequence. The same value must be found after the restart.
    const std::string v = (*r->testGroupValues)[0];
    EXPECT_TRUE(v == "SubmergedBall_on" || v == "SubmergedBall_off") << v;

    // The draw is kept for the install: a restart neither draws nor calls back.
    KeyValueStore::ResetShared();
    SystemService restarted;
    restarted.ManualStart({Entry::CreateBool(0, "SubmergedBall")}, [&] { ++assigned; });
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(restarted.GetTestGroupRawValue(0), v);
}

TEST_F(SystemServiceTest, DrawRulesForSlotsAndBadEntries) {
    service.LoadSaveData();
    // Each usable entry has a single value, which leaves nothing to chance. The missing entry and
    // the one without values draw nothing, and together they log one error. Slot 2 is still filled
    // at its own index, with empty texts padding the slots before it.
    service.InitializeAbTests({std::nullopt, Entry(1, "Empty", {}), Entry(2, "Slot2", {"x"})});
    EXPECT_EQ(Log::Count(LogType::Error), 1);
    EXPECT_EQ(*service.saveData()->testGroupValues, (std::vector<std::string>{"", "", "Slot2_x"}));
    // A slot already filled appends behind the others.
    service.InitializeAbTest(Entry(0, "Late", {"y"}));
    EXPECT_EQ(service.GetTestGroupRawValue(3), "Late_y");
}

TEST_F(SystemServiceTest, DrawIsUniformOverTheValues) {
    platform::Random::Seed(11);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        // Emptying the list each time lets the draw land in slot 0 again. Otherwise every further
        // draw would be appended behind the first.
        Drawn({});
        service.InitializeAbTest(Entry(0, "T", {"0", "1", "2"}));
        ++counts[service.GetTestGroupIntValue(0, "T", -1)];
    }
    // The spread to expect for 3000 draws over three values is about 26, so 120 is a generous
    // margin.
    for (int c : counts) EXPECT_NEAR(c, 1000, 120);
}

// Each install drawing with a seed of its own lands in every group about as often as the
// group's share, and leaves the run's own generator where it was.
TEST_F(SystemServiceTest, InstallsWithTheirOwnSeedsSpreadOverTheGroups) {
    const std::vector<std::optional<Entry>> entries = {Entry::CreateBool(0, "SubmergedBall"),
                                                       Entry(1, "Three", {"a", "b", "c"})};
    std::map<std::string, int> counts;
    const int installs = 200;
    // The first number of a stream seeded with 1. Each install below seeds the run's generator
    // with 1 as well, so getting this number from it afterwards proves that the draws took nothing
    // from it.
    const uint64_t untouched = platform::RandomStream(1).NextU64();
    for (int i = 0; i < installs; ++i) {
        platform::Random::Seed(1);  // every start seeds the run's generator alike
        // Without an empty store the second install would find the first one's record and keep its
        // groups instead of drawing.
        KeyValueStore::ResetShared();
        KeyValueStore::Shared().DeleteAll();
        SystemService::testGroupSeed = 1000 + static_cast<uint64_t>(i) * 7919;
        SystemService install;
        install.ManualStart(entries, [] {});
        ASSERT_EQ(install.saveData()->testGroupValues->size(), 2u);
        for (const auto& v : *install.saveData()->testGroupValues) ++counts[v];
    }
    // The seed is a static option, so it has to be cleared or later tests would draw with it too.
    SystemService::testGroupSeed.reset();
    EXPECT_EQ(platform::Random::NextU64(), untouched);
    const std::vector<std::pair<std::string, double>> shares = {
        {"SubmergedBall_on", 0.5}, {"SubmergedBall_off", 0.5},
        {"Three_a", 1 / 3.0}, {"Three_b", 1 / 3.0}, {"Three_c", 1 / 3.0}};
    // All the seeds are fixed, so the shares come out the same on every run and the tolerance of
    // 0.07 cannot fail by chance.
    for (const auto& [group, weight] : shares)
        EXPECT_NEAR(counts[group] / double(installs), weight, 0.07) << group;

    // The same seed draws the same groups: an install's draw can be repeated.
    std::vector<std::string> twice[2];
    for (auto& drawn : twice) {
        // The store is emptied for the second round too. Otherwise that round would read the first
        // draw back, and the two would be equal without drawing again.
        KeyValueStore::ResetShared();
        KeyValueStore::Shared().DeleteAll();
        SystemService::testGroupSeed = 42;
        SystemService install;
        install.ManualStart(entries, [] {});
        drawn = *install.saveData()->testGroupValues;
    }
    SystemService::testGroupSeed.reset();
    EXPECT_EQ(twice[0], twice[1]);
}

TEST_F(SystemServiceTest, TypedReadersOfDrawnValues) {
    // A value is read only if the text before the underscore is the name asked for, and otherwise
    // the default is returned. "ON" in capitals counts as true, while the name itself must match
    // in case.
    Drawn({"Mode_ON", "Count_42", "Scale_1.5", "Other_on", "Count_x", ""});
    EXPECT_TRUE(service.GetTestGroupBoolValue(0, "Mode"));
    EXPECT_EQ(service.GetTestGroupIntValue(1, "Count", 7), 42);
    EXPECT_FLOAT_EQ(service.GetTestGroupFloatValue(2, "Scale", 2.0f), 1.5f);
    EXPECT_EQ(service.GetTestGroupStringValue(3, "Mode", std::string("d")), "d");   // other prefix
    EXPECT_EQ(service.GetTestGroupStringValue(3, "other", std::string("d")), "d");  // case matters
    EXPECT_EQ(service.GetTestGroupIntValue(4, "Count", 7), 7);                      // malformed
    EXPECT_TRUE(service.GetTestGroupBoolValue(5, "", true));                        // empty slot
    EXPECT_EQ(service.GetTestGroupStringValue(9, "Mode", std::string("d")), "d");   // beyond
    // A slot outside the list gives no value at all, whereas an existing slot without a draw gives
    // an empty text. Callers can tell the two apart.
    EXPECT_FALSE(service.GetTestGroupRawValue(-1));
    EXPECT_EQ(service.GetTestGroupRawValue(5), "");

    const Entry count(1, "Count", {"42"});
    // These overloads take the slot and the name from the entry. With no entry they return the
    // default without looking at any slot.
    EXPECT_EQ(service.GetTestGroupIntValue(std::optional<Entry>(count), 0), 42);
    EXPECT_EQ(service.GetTestGroupIntValue(std::nullopt, 5), 5);
    EXPECT_EQ(service.GetTestGroupStringValue(std::nullopt, std::string("n")), "n");
    EXPECT_TRUE(service.GetTestGroupBoolValue(std::nullopt, true));
    EXPECT_FLOAT_EQ(service.GetTestGroupFloatValue(std::nullopt, 0.5f), 0.5f);
}

TEST_F(SystemServiceTest, VibrationSettingIsSavedAtOnce) {
    service.LoadSaveData();
    service.SetEnableVibration(false);
    // There is no call to Save before this, so the new service sees the change only if the setter
    // wrote it out itself.
    KeyValueStore::ResetShared();
    SystemService again;
    again.LoadSaveData();
    EXPECT_FALSE(again.VibrationEnabled());
}

// A prefab's copy keeps its settings and the store it was given, not the original's record.
TEST_F(SystemServiceTest, ACopyKeepsSettingsAndStoreButStartsWithoutARecord) {
    KeyValueStore own(dir / "own.sqlite");
    service.SetStore(&own);
    service.reviewRequestTimeInSeconds = 60;
    service.resolutionSettings.minVmin = 320;
    service.LoadSaveData();
    service.saveData()->interstitialCount = 7;
    service.Save();

    SystemService copy(service);
    // The copy starts with no record and must not share the original's, or two services would
    // change the same data.
    EXPECT_EQ(copy.saveData(), nullptr);
    EXPECT_FLOAT_EQ(copy.reviewRequestTimeInSeconds, 60);
    EXPECT_EQ(copy.resolutionSettings.minVmin, 320);
    // The load finds an existing record, which was saved only in the store given to the original.
    // The copy must therefore have kept that store.
    EXPECT_FALSE(copy.LoadSaveData());
    EXPECT_EQ(copy.saveData()->interstitialCount, 7);
    EXPECT_NE(copy.saveData(), service.saveData());
    // The shared store stays without a record, so nothing was written past the store that had been
    // set.
    EXPECT_EQ(KeyValueStore::Shared().GetString(SystemService::kSaveDataKey, ""), "");
}

}  // namespace
