/*
 * Checks how RemoteConfig turns the test group texts held in a SaveData into typed settings. A
 * text is a key, an underscore and an option, and each key is looked up in one fixed slot, so the
 * tests fill slots, build a config on the record and read its getters. Further tests cover a
 * reload of a live config, the message a load logs, and the first start, where SystemService draws
 * the groups and FixTestGroup copies them into the record. The config keeps the pointer to its
 * record and reads it again on a reload, so the record has to outlive it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "framework/SystemService.h"
#include "game/RemoteConfig.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"
#include "platform/store/KeyValueStore.h"

using platform::Log;
using platform::LogType;
using tumblix::RemoteConfig;
using tumblix::SaveData;

namespace {

class RemoteConfigTest : public ::testing::Test {
protected:
    // Turning off the echo does not silence subscribers: the log test below still receives its
    // message.
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }
};

// A save record whose copied groups hold exactly these slot texts.
SaveData WithGroups(std::vector<std::pair<int, std::string>> slots) {
    SaveData s;
    // The count has to come first: a fresh record has no group array, and SetTestGroup drops a
    // text whose slot does not exist.
    s.SetTestGroupCount(RemoteConfig::TestGroupCount);
    for (auto& [slot, text] : slots) s.SetTestGroup(slot, text);
    return s;
}

TEST_F(RemoteConfigTest, DefaultsWithoutGroups) {
    SaveData s;
    RemoteConfig c(&s);
    EXPECT_EQ(c.SeVersion(), 22);
    EXPECT_TRUE(c.NativeAudioEnabled());
    EXPECT_FLOAT_EQ(c.VerticalInputScale(), 30.0f);
    EXPECT_FLOAT_EQ(c.CameraCurvatureFactor(), 6.0f);
    EXPECT_TRUE(c.VibrationUiEnabled());
    EXPECT_FALSE(c.VibrationDefault());
    EXPECT_EQ(c.LevelCompleteVersion(), 22);
    EXPECT_EQ(c.DisconnectionTorrelance(), 0);
    EXPECT_EQ(c.MassSettingVersion(), 0);
    EXPECT_EQ(c.BgmName(), "");
    EXPECT_EQ(c.RenderingVersion(), 24);
    EXPECT_FLOAT_EQ(c.VelocityInputScale(), 1.6f);
    EXPECT_FLOAT_EQ(c.DeadWait(), 0.0f);
    EXPECT_EQ(c.BallMeshVersion(), 28);
    EXPECT_EQ(c.LevelTableName(), "210623");
    // A test index is the slot a key is read from: 3 and 4 are also the slots these two keys use
    // in the case table below.
    EXPECT_EQ(c.RenderingVersionTestIndex(), 3);
    EXPECT_EQ(c.BallMeshVersionTestIndex(), 4);
    EXPECT_EQ(c.GetTestIndex("FixInputScale"), 4);
    // An unknown key gives the smallest int, which is negative and so cannot be mistaken for a
    // slot.
    EXPECT_EQ(c.GetTestIndex("Nope"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(c.GetTestGroupOption("Nope"), "");
}

// Each key with a good, an out-of-range and a malformed option, read from its slot.
TEST_F(RemoteConfigTest, EveryKeyParsesClampsAndFallsBack) {
    const float fmax = std::numeric_limits<float>::max();
    using Get = std::function<std::string(const RemoteConfig&)>;
    // These four adapters wrap getters of different return types as functions returning text, so
    // that one table can hold them all. std::to_string prints six decimals, which is why a float
    // option of 12.5 is expected as 12.500000.
    auto i = [](int (RemoteConfig::*f)() const) {
        return Get([f](const RemoteConfig& c) { return std::to_string((c.*f)()); });
    };
    auto fl = [](float (RemoteConfig::*f)() const) {
        return Get([f](const RemoteConfig& c) { return std::to_string((c.*f)()); });
    };
    auto b = [](bool (RemoteConfig::*f)() const) {
        return Get([f](const RemoteConfig& c) { return std::string((c.*f)() ? "T" : "F"); });
    };
    auto t = [](const std::string& (RemoteConfig::*f)() const) {
        return Get([f](const RemoteConfig& c) { return (c.*f)(); });
    };
    // For numbers, outOfRange parses but lies beyond a limit, and malformed does not parse and
    // gives the default. The switches have no range, so both of their columns hold options that
    // must end at the default.
    struct Case {
        int slot;
        std::string key;
        Get get;
        std::string good, goodValue, outOfRange, clampedValue, malformed, defaultValue;
    };
    // 1e40 is larger than a float can hold, so it is expected to stop at the largest float,
    // printed the same way the getter's result is.
    const std::string big = std::to_string(fmax);
    // Negative numbers are held to 0, and DisconnectionTorrelance also has an upper limit, so 250
    // gives 100. An option must be a number as a whole: 3.5 for an int, 1s for a float, or
    // 2147483648, one past the int range, gives the default instead of a partial or clamped value.
    // Switch options are case-sensitive, so Off does not turn VibrationUi off.
    const std::vector<Case> cases = {
        {0, "SeVersion", i(&RemoteConfig::SeVersion), "30", "30", "-5", "0", "abc", "22"},
        {0, "NativeAudio", b(&RemoteConfig::NativeAudioEnabled), "off", "F", "ON", "T", "1", "T"},
        {1, "VerticalInput", fl(&RemoteConfig::VerticalInputScale), "12.5", "12.500000", "1e12",
         "2147483648.000000", "x", "30.000000"},
        {1, "CameraCurvatureFactor", fl(&RemoteConfig::CameraCurvatureFactor), "2", "2.000000",
         "1e40", big, "2..0", "6.000000"},
        {2, "VibrationUi", b(&RemoteConfig::VibrationUiEnabled), "off", "F", "Off", "T", "", "T"},
        {2, "VibrationDefault", b(&RemoteConfig::VibrationDefault), "on", "T", "yes", "F", "0",
         "F"},
        {2, "LevelCompleteVersion", i(&RemoteConfig::LevelCompleteVersion), "3", "3", "-1", "0",
         "3.5", "22"},
        {3, "DisconnectionTorrelance", i(&RemoteConfig::DisconnectionTorrelance), "40", "40", "250",
         "100", "forty", "0"},
        {3, "MassSettingVersion", i(&RemoteConfig::MassSettingVersion), "2", "2", "-9", "0",
         "2147483648", "0"},
        {3, "BgmName", t(&RemoteConfig::BgmName), "bgm2", "bgm2", "", "", "", ""},
        {3, "RenderingVersion", i(&RemoteConfig::RenderingVersion), "26", "26", "-26", "0", "v26",
         "24"},
        {4, "VelocityInput", fl(&RemoteConfig::VelocityInputScale), "2.5", "2.500000", "-1",
         "0.000000", "fast", "1.600000"},
        {4, "DeadWait", fl(&RemoteConfig::DeadWait), "1.5", "1.500000", "-0.5", "0.000000", "1s",
         "0.000000"},
        {4, "BallMeshVersion", i(&RemoteConfig::BallMeshVersion), "30", "30", "-30", "0", "", "28"},
        {5, "LevelTable", t(&RemoteConfig::LevelTableName), "orig", "orig", "", "210623", "",
         "210623"},
    };
    for (const Case& c : cases) {
        struct Row {
            const std::string& option;
            const std::string& expected;
        };
        for (Row row : {Row{c.good, c.goodValue}, Row{c.outOfRange, c.clampedValue},
                        Row{c.malformed, c.defaultValue}}) {
            // Each row gets a new record and config, because a reload would take the previous
            // row's value as its default. The first row puts SeVersion_30 into slot 0.
            SaveData s = WithGroups({{c.slot, c.key + "_" + row.option}});
            RemoteConfig config(&s);
            EXPECT_EQ(c.get(config), row.expected) << c.key << "_" << row.option;
        }
        // The value of another test in the same slot is not seen.
        SaveData other = WithGroups({{c.slot, "Unrelated_" + c.good}});
        EXPECT_EQ(c.get(RemoteConfig(&other)), c.defaultValue) << c.key;
    }
}

TEST_F(RemoteConfigTest, SharedSlotsAndReloads) {
    SaveData s = WithGroups({{0, "SeVersion_30"}});
    RemoteConfig c(&s);
    EXPECT_EQ(c.SeVersion(), 30);
    // Slot 0 serves both keys but holds one text, so NativeAudio finds another key's text there
    // and keeps its default.
    EXPECT_TRUE(c.NativeAudioEnabled());

    s.SetTestGroup(0, "NativeAudio_off");
    c.LoadManually();
    EXPECT_FALSE(c.NativeAudioEnabled());
    EXPECT_EQ(c.SeVersion(), 30);  // the current value is the default of a reload

    c.SetDeadWait(2.0f);
    EXPECT_FLOAT_EQ(c.DeadWait(), 2.0f);
}

TEST_F(RemoteConfigTest, LoadLogsOneMessageWithEveryLine) {
    // 250 is above the limit of 100, so the logged line has to show the raw option and the value
    // used side by side.
    SaveData s = WithGroups({{3, "DisconnectionTorrelance_250"}});
    std::vector<std::string> infos;
    // The subscription comes before the config is built, because the constructor does the load
    // that logs.
    int id = Log::Subscribe([&](const std::string& m, const std::string&, LogType type) {
        if (type == LogType::Info) infos.push_back(m);
    });
    RemoteConfig c(&s);
    Log::Unsubscribe(id);
    ASSERT_EQ(infos.size(), 1u);
    const std::string& m = infos[0];
    // rfind with position 0 matches at the very start only. Nothing between the colon and the
    // arrow means that no option was found for the key.
    EXPECT_EQ(m.rfind("seVersion :  -> 22\nNativeAudio :  -> true\n", 0), 0u) << m;
    EXPECT_NE(m.find("\nDisconnectionTorrelance : 250 -> 100\n"), std::string::npos);
    // The logged label is VelocityInputScale, while the key in a slot text is VelocityInput.
    EXPECT_NE(m.find("\nVelocityInputScale :  -> 1.6\n"), std::string::npos);
    EXPECT_NE(m.find("\nLevelTable :  -> 210623\n"), std::string::npos);
    // One line for each of the 15 settings in the case table above.
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 15);
}

// The first start of an install: draw, copy into the save record, defaults for vibration.
TEST_F(RemoteConfigTest, FirstStartCopiesTheDrawIntoTheSaveRecord) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tumblix-remoteconfig-first-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
    // The shared store is reset once the folder is set, so that nothing an earlier test left in it
    // reaches this one.
    platform::KeyValueStore::ResetShared();
    Log::SetEcho(false);

    SaveData s;
    // Set to true first, so that the false expected below can only come from FixTestGroup applying
    // the vibration default.
    s.vibrationEnabled = true;
    RemoteConfig config(&s);
    // The copy runs inside the start callback, when the service has its groups to hand over.
    vantu::SystemService service;
    service.ManualStart({vantu::SystemService::AbTestEntry::CreateBool(0, "SubmergedBall")},
                        [&] { config.FixTestGroup(service); });

    ASSERT_EQ(s.TestGroupCount(), 6);
    // Which option is drawn is not known here, so the expected text is taken from the service.
    const std::string drawn = *service.GetTestGroupRawValue(0);
    EXPECT_EQ(s.GetTestGroup(0), drawn);
    // Only slot 0 has an entry, and the copy writes the absent groups as empty texts.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(s.GetTestGroup(i), "") << i;
    // SubmergedBall is not a key these getters read, so they stay at their defaults whatever was
    // drawn.
    EXPECT_EQ(config.SeVersion(), 22);
    EXPECT_EQ(config.LevelTableName(), "210623");
    EXPECT_FALSE(s.vibrationEnabled);
    EXPECT_FALSE(service.VibrationEnabled());
    EXPECT_EQ(SaveData::Load(nullptr)->GetTestGroup(0), drawn);  // saved

    // A second copy does nothing: the record already holds groups.
    s.SetTestGroup(0, "SeVersion_5");
    config.FixTestGroup(service);
    EXPECT_EQ(s.GetTestGroup(0), "SeVersion_5");

    Log::SetEcho(true);
    platform::KeyValueStore::ResetShared();
    unsetenv("TUMBLIX_DATA_DIR");
    std::filesystem::remove_all(dir);
}

}  // namespace
