/*
 * Checks how SaveData writes its record to savedata.bin and reads it back, as indented JSON
 * scrambled by WeakEncrypter under a key that can be set. The fixture gives each test an empty
 * folder through TUMBLIX_DATA_DIR. Tests either save a FullRecord and load it, or plant their own
 * content with WriteBytes or WriteScrambled and look at what Load makes of it. A file refused as a
 * whole gives a fresh record and an error in the log, while a single unfit member leaves the rest
 * of the record intact. Log counts and the key are shared by the whole process, so they are reset
 * between tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "framework/FileWriter.h"
#include "framework/WeakEncrypter.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "support/DeepJson.h"
#include "support/LogCapture.h"

using platform::Log;
using platform::LogType;
using tumblix::SaveData;
using vantu::WeakEncrypter;

namespace {

class SaveDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test runs on one machine out of each other's folder.
        dir = std::filesystem::temp_directory_path() /
              (std::string("tumblix-savedata-") + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left; a missing folder is
        // no error here.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
        Log::SetEcho(false);
        Log::ResetCounts();
    }
    void TearDown() override {
        // The key is static, so a test that changes it would pass it on to the next one. gtest
        // runs TearDown after a failed ASSERT as well, which covers tests that end early.
        SaveData::SetEncryptionKey(SaveData::DefaultEncryptionKey());
        Log::SetEcho(true);
        unsetenv("TUMBLIX_DATA_DIR");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path File() const { return dir / "savedata.bin"; }
    // Opening the stream truncates the file, so each call replaces the previous content, and empty
    // bytes leave an existing file of length 0.
    void WriteBytes(const WeakEncrypter::Bytes& bytes) {
        std::ofstream out(File(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    // Scrambles with the default key, not the current one, so Load can read the result only while
    // the key has not been changed.
    void WriteScrambled(const std::string& text) {
        WriteBytes(WeakEncrypter::Encrypt(text, SaveData::DefaultEncryptionKey()));
    }
    WeakEncrypter::Bytes ReadBytes() {
        std::ifstream in(File(), std::ios::binary);
        return WeakEncrypter::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // FullRecord gives every field checked here a value other than the fresh one, so a record that
    // was only partly discarded would show.
    static void ExpectFresh(const SaveData& s) {
        EXPECT_EQ(s.level, 0);
        EXPECT_EQ(s.totalLevelCount, 0);
        EXPECT_EQ(s.bestScoreLogN, 0);
        EXPECT_FALSE(s.unlockInfinity);
        EXPECT_FALSE(s.vibrationEnabled);
        EXPECT_FALSE(s.TestGroupAssigned());
        EXPECT_EQ(s.PlayTime(), 0.0);
    }
    std::filesystem::path dir;
};

SaveData FullRecord() {
    SaveData s;
    // One text, one absent group and one empty group: the last two differ in memory but are both
    // written as an empty string.
    s.testGroups = std::vector<std::optional<std::string>>{"SubmergedBall_on", std::nullopt, ""};
    s.playTime = 1234.5678;
    s.vibrationEnabled = true;
    s.level = 17;
    s.rendererLevel = 0;
    s.totalLevelCount = 42;
    s.bestScoreLogN = 11;
    s.hasPlayInfinity = true;
    s.unlockInfinity = true;
    return s;
}

TEST_F(SaveDataTest, FirstStartGivesAFreshRecordAndLogsTheMissingFile) {
    vantu::FileWriter writer;
    auto s = SaveData::Load(&writer);
    ExpectFresh(*s);
    // The record gets the writer even when there was no file to load, so later saves can use it.
    EXPECT_EQ(s->FileWriter(), &writer);
    EXPECT_EQ(Log::Count(LogType::Error), 1);
}

TEST_F(SaveDataTest, SaveThenLoadKeepsEveryField) {
    {
        // With a writer set, Save only queues the write, so the block has to end before Load. The
        // writer is declared first and therefore destroyed after the record that points to it.
        vantu::FileWriter writer;
        SaveData s = FullRecord();
        s.fileWriter = &writer;
        s.Save();
    }  // shutdown drains the queue
    auto loaded = SaveData::Load(nullptr);
    EXPECT_EQ(Log::Count(LogType::Error), 0);
    // Comparing the JSON rather than the fields lets the absent group match, since it comes back
    // from the file as an empty string.
    EXPECT_EQ(loaded->ToJson(), FullRecord().ToJson());
    EXPECT_EQ(loaded->GetTestGroup(1), "");  // an absent text is written as ""
    EXPECT_DOUBLE_EQ(loaded->PlayTime(), 1234.5678);
}

TEST_F(SaveDataTest, FileIsIndentedJsonInFieldOrder) {
    SaveData s = FullRecord();
    s.Save();  // no writer: written at once
    auto text = WeakEncrypter::Decrypt(ReadBytes(), SaveData::DefaultEncryptionKey());
    ASSERT_TRUE(text);
    const char* order[] = {
        "testGroups",           "gdprAccepted",          "canSkipGdprCheck", "playTime",
        "storeReviewRequested", "testGroupNoneAssigned", "vibrationEnabled", "level",
        "rendererLevel",        "totalLevelCount",       "bestScoreLogN",    "hasPlayInfinity",
        "unlockInfinity"};
    size_t at = 0;
    for (const char* name : order) {
        // The pattern includes the line break and exactly four spaces, so only top-level members
        // match. Each search starts from the beginning of the text; the order is proved by the
        // positions, which must rise from one name to the next.
        size_t next = text->find("\n    \"" + std::string(name) + "\": ");
        ASSERT_NE(next, std::string::npos) << name;
        EXPECT_GT(next + 1, at) << name;
        at = next + 1;
    }
    EXPECT_NE(text->find("\"level\": 17,\n"), std::string::npos);
}

// Saves written by earlier builds hold exactly this text; it must read back whole and
// be written again byte for byte.
TEST_F(SaveDataTest, TheSaveTextIsTheSameAsEarlierBuildsWrote) {
    const std::string text = R"({
    "testGroups": [
        "SubmergedBall_on",
        "",
        ""
    ],
    "gdprAccepted": false,
    "canSkipGdprCheck": false,
    "playTime": 1234.5678,
    "storeReviewRequested": false,
    "testGroupNoneAssigned": false,
    "vibrationEnabled": true,
    "level": 17,
    "rendererLevel": 0,
    "totalLevelCount": 42,
    "bestScoreLogN": 11,
    "hasPlayInfinity": true,
    "unlockInfinity": true
})";
    // Writing is checked first on its own, then the same text is planted in the file to check
    // reading.
    EXPECT_EQ(FullRecord().ToJsonText(), text);
    WriteScrambled(text);
    auto loaded = SaveData::Load(nullptr);
    EXPECT_EQ(Log::Count(LogType::Error), 0);
    EXPECT_EQ(loaded->ToJsonText(), text);
    // This comparison relies on scrambling giving the same bytes whenever text and key are the
    // same.
    EXPECT_EQ(WeakEncrypter::Encrypt(loaded->ToJsonText(), SaveData::DefaultEncryptionKey()),
              ReadBytes());
}

TEST_F(SaveDataTest, RejectedFilesGiveAFreshRecord) {
    const WeakEncrypter::Bytes good =
        WeakEncrypter::Encrypt(FullRecord().ToJsonText(), SaveData::DefaultEncryptionKey());
    // Flips a single bit in a copy, so the byte is sure to change while the length stays. The
    // position must lie inside the data.
    auto changed = [&](size_t at) {
        auto b = good;
        b[at] ^= 0x20;
        return b;
    };
    struct Case {
        const char* name;
        WeakEncrypter::Bytes bytes;
    };
    // The bytes ff and fe never occur in valid UTF-8.
    const std::string notUtf8 = "{\"level\": \"\xff\xfe\"}";
    // The first cases damage the scrambled bytes themselves. The UTF-8, JSON and array cases are
    // scrambled correctly and must be refused for their content: [17, 42] is valid JSON, but not
    // an object with members.
    const Case cases[] = {
        {"header byte", changed(1)},
        {"payload byte", changed(good.size() / 2)},
        {"cut short", WeakEncrypter::Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"shorter than 4", WeakEncrypter::Bytes(good.begin(), good.begin() + 3)},
        {"empty", {}},
        {"not UTF-8", WeakEncrypter::Encrypt(notUtf8, SaveData::DefaultEncryptionKey())},
        {"not JSON", WeakEncrypter::Encrypt("level=3", SaveData::DefaultEncryptionKey())},
        {"array", WeakEncrypter::Encrypt("[17, 42]", SaveData::DefaultEncryptionKey())},
        {"other key",
         WeakEncrypter::Encrypt(FullRecord().ToJsonText(), std::string("Other0Key123"))},
    };
    for (const Case& c : cases) {
        WriteBytes(c.bytes);
        // Reset for each case, so that the count below belongs to this load alone.
        Log::ResetCounts();
        auto s = SaveData::Load(nullptr);
        ExpectFresh(*s);
        EXPECT_EQ(Log::Count(LogType::Error), 1) << c.name;
        // The broken file stays until the next save replaces it.
        EXPECT_TRUE(std::filesystem::exists(File())) << c.name;
    }
}

TEST_F(SaveDataTest, ADeeplyNestedSaveGivesAFreshRecordAndNamesTheFile) {
    // The text is well-formed JSON, so its depth is the only reason to refuse it. The level of 17
    // comes before the nested part and must not survive either.
    WriteScrambled(R"({"level": 17, "extra": )" + testsupport::NestedArrays(1000) + "}");
    std::string logged;
    const int id = Log::Subscribe(
        [&](const std::string& m, const std::string&, LogType) { logged += m + "\n"; });
    auto s = SaveData::Load(nullptr);
    // The handler writes to a local string through a reference, so it must be removed before that
    // string goes away.
    Log::Unsubscribe(id);
    ExpectFresh(*s);
    EXPECT_EQ(Log::Count(LogType::Error), 1);
    EXPECT_NE(logged.find("nested more than 128 deep"), std::string::npos) << logged;
    EXPECT_NE(logged.find(File().string()), std::string::npos) << logged;
    EXPECT_TRUE(std::filesystem::exists(File()));
}

TEST_F(SaveDataTest, MembersOfTheWrongTypeKeepTheirDefaults) {
    WriteScrambled(R"({"testGroups": {"a": 1}, "playTime": "long", "level": "3",
        "totalLevelCount": 12, "bestScoreLogN": 2.5, "unlockInfinity": 1,
        "hasPlayInfinity": true, "vibrationEnabled": null,
        "unknownMember": [1, 2]})");
    auto s = SaveData::Load(nullptr);
    EXPECT_EQ(Log::Count(LogType::Error), 0);
    // Six known members hold an unfit value and five warnings are expected, which fits a null
    // being passed over quietly, as the unknown member is. Values are not converted: 2.5 does not
    // become 2, and 1 does not become true.
    EXPECT_EQ(Log::Count(LogType::Warning), 5);
    EXPECT_FALSE(s->testGroups);
    EXPECT_EQ(s->playTime, 0.0);
    EXPECT_EQ(s->level, 0);
    EXPECT_EQ(s->totalLevelCount, 12);
    EXPECT_EQ(s->bestScoreLogN, 0);
    EXPECT_FALSE(s->unlockInfinity);
    EXPECT_TRUE(s->hasPlayInfinity);

    WriteScrambled(R"({"testGroups": ["A_on", 5, null]})");
    auto groups = SaveData::Load(nullptr);
    // An element that is not a string still takes up its place as an absent text, so the groups
    // after it keep their slot numbers.
    EXPECT_EQ(groups->TestGroupCount(), 3);
    EXPECT_EQ(groups->GetTestGroup(0), "A_on");
    EXPECT_FALSE(groups->GetTestGroup(1));
}

// Values a save can hold but play cannot reach are held to what it can, and the member
// is named, so nothing later overflows or shows a negative level.
TEST_F(SaveDataTest, OutOfRangeMembersAreClampedWithAWarningNamingThem) {
    // The value is raw JSON text, which allows numbers an int cannot hold. The expected result is
    // a double, which represents every int exactly and also fits playTime.
    struct Case {
        const char* member;
        const char* value;
        double expected;
    };
    const double century = SaveData::kMaxPlayTime;
    // 99999999999 does not fit in 32 bits, yet must end at the upper limit, and its negative at 0.
    // The warning is compared with the value as spelt here, so a new row needs the log's spelling,
    // such as 1e+300.
    const Case cases[] = {
        {"level", "-4", 0},
        {"level", "2147483647", SaveData::kMaxCount},
        {"level", "99999999999", SaveData::kMaxCount},
        {"level", "-99999999999", 0},
        {"totalLevelCount", "2147483647", SaveData::kMaxCount},
        {"totalLevelCount", "-1", 0},
        {"rendererLevel", "-4", 0},
        {"bestScoreLogN", "-2147483648", 0},
        {"bestScoreLogN", "2147483647", SaveData::kMaxLogNumber},
        {"playTime", "-5.5", 0},
        {"playTime", "1e+300", century},
    };
    // Any name not listed falls through to playTime, so a row for another member needs its own
    // line here.
    auto read = [](const SaveData& s, const std::string& member) -> double {
        if (member == "level") return s.level;
        if (member == "totalLevelCount") return s.totalLevelCount;
        if (member == "rendererLevel") return s.rendererLevel;
        if (member == "bestScoreLogN") return s.bestScoreLogN;
        return s.playTime;
    };
    for (const Case& c : cases) {
        // The first row gives {"level": -4, "unlockInfinity": true}; the second member shows that
        // clamping one value does not cost the others.
        WriteScrambled(std::string("{\"") + c.member + "\": " + c.value +
                       ", \"unlockInfinity\": true}");
        testsupport::LogCapture log;
        auto s = SaveData::Load(nullptr);
        const std::string what = std::string(c.member) + " = " + c.value;
        EXPECT_EQ(read(*s, c.member), c.expected) << what;
        EXPECT_TRUE(s->unlockInfinity) << "the rest of the record is kept: " << what;
        EXPECT_TRUE(log.Has(LogType::Warning, std::string("SaveData: member '") + c.member +
                                                  "' is out of range (" + c.value))
            << what;
    }
    // The values at the edges are kept as they are, quietly.
    WriteScrambled(R"({"level": 100000000, "totalLevelCount": 0, "bestScoreLogN": 7033})");
    Log::ResetCounts();
    auto edge = SaveData::Load(nullptr);
    // The limits are inclusive: 100000000 is kMaxCount itself, and 7033 is kMaxLogNumber.
    EXPECT_EQ(edge->level, SaveData::kMaxCount);
    EXPECT_EQ(edge->bestScoreLogN, SaveData::kMaxLogNumber);
    EXPECT_EQ(Log::Count(LogType::Warning), 0);
}

// A save file of any size is refused before it is read whole, as a damaged one is.
TEST_F(SaveDataTest, AnOversizedSaveIsRefusedBeforeItIsRead) {
    // 64 << 20 is 67108864 characters of padding. The JSON is valid and has a level of 3, so a
    // load that ignored the size would show it.
    const std::string huge = "{\"level\": 3, \"s\": \"" + std::string(64u << 20, 'x') + "\"}";
    WriteScrambled(huge);
    {
        // Past the size itself: a sparse file of 256 MB costs no disk.
        std::filesystem::path sparse = dir / "sparse.bin";
        // The temporary stream closes at the end of this statement, so the file can then be
        // stretched from one byte to 268435456.
        std::ofstream(sparse, std::ios::binary) << "x";
        std::filesystem::resize_file(sparse, 256u << 20);
    }
    for (const std::filesystem::path& file : {File(), dir / "sparse.bin"}) {
        // The second pass moves the sparse file over savedata.bin, the name Load reads.
        if (file != File()) std::filesystem::rename(file, File());
        testsupport::LogCapture log;
        auto s = SaveData::Load(nullptr);
        ExpectFresh(*s);
        EXPECT_TRUE(log.HasError("FileTooLarge '" + File().string() + "' holds at least"))
            << (log.lines.empty() ? "" : log.lines[0].message);
        EXPECT_TRUE(std::filesystem::exists(File())) << "kept until the next save replaces it";
    }
    // A save just under the limit is still read.
    WriteScrambled("{\"level\": 3, \"s\": \"" +
                   std::string(WeakEncrypter::kMaxFileBytes - 100, 'x') + "\"}");
    // Of the 100 bytes left free, 21 go to the JSON around the padding; the rest is room for what
    // scrambling adds.
    EXPECT_EQ(SaveData::Load(nullptr)->level, 3);
}

TEST_F(SaveDataTest, TestGroupArrayRules) {
    SaveData s;
    EXPECT_FALSE(s.TestGroupAssigned());
    EXPECT_FALSE(s.GetTestGroup(0));
    s.SetTestGroup(0, "ignored");  // no array yet
    EXPECT_EQ(s.TestGroupCount(), 0);

    // The flag alone counts as assigned, even with no array. Setting a count clears it and creates
    // that many absent texts.
    s.testGroupNoneAssigned = true;
    EXPECT_TRUE(s.TestGroupAssigned());
    s.SetTestGroupCount(6);
    EXPECT_FALSE(s.testGroupNoneAssigned);
    EXPECT_EQ(s.TestGroupCount(), 6);
    EXPECT_TRUE(s.TestGroupAssigned());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(s.GetTestGroup(i)) << i;

    s.SetTestGroup(0, std::nullopt);
    // Setting a slot to no value stores an empty text, so a slot that was written can still be
    // told from an untouched one.
    EXPECT_EQ(s.GetTestGroup(0), "");
    s.SetTestGroup(5, "X_1");
    // Slots 6 and -1 lie outside 0 to 5, so both writes are ignored and the array does not grow.
    s.SetTestGroup(6, "out");
    s.SetTestGroup(-1, "out");
    s.SetTestGroupCount(3);  // never shrinks
    EXPECT_EQ(s.TestGroupCount(), 6);
    EXPECT_EQ(s.GetTestGroup(5), "X_1");
    EXPECT_FALSE(s.GetTestGroup(6));

    SaveData empty;
    // An array without elements does not count as assigned, but one holding a single empty text
    // does.
    empty.testGroups.emplace();
    EXPECT_FALSE(empty.TestGroupAssigned());
    empty.testGroups->push_back("");
    EXPECT_TRUE(empty.TestGroupAssigned());
    EXPECT_NE(empty.ToJsonText().find("\"testGroups\": [\n        \"\"\n    ]"), std::string::npos);
}

TEST_F(SaveDataTest, TheKeyIsASetting) {
    EXPECT_EQ(SaveData::DefaultEncryptionKey().size(), 12u);
    // Save and Load both use the key set at that moment, so the record reads back until the key
    // changes. FullRecord has no writer, so the file is there as soon as Save returns.
    SaveData::SetEncryptionKey(std::string("Product2Key9"));
    FullRecord().Save();
    EXPECT_EQ(SaveData::Load(nullptr)->level, 17);
    SaveData::SetEncryptionKey(SaveData::DefaultEncryptionKey());
    EXPECT_EQ(SaveData::Load(nullptr)->level, 0);  // written under another key
}

TEST_F(SaveDataTest, DeleteRemovesTheFileAndToleratesItsAbsence) {
    FullRecord().Save();
    ASSERT_TRUE(std::filesystem::exists(File()));
    SaveData::Delete();
    EXPECT_FALSE(std::filesystem::exists(File()));
    // Clears the counts of the first deletion, so the one info message belongs to deleting a file
    // that is not there.
    Log::ResetCounts();
    SaveData::Delete();
    EXPECT_EQ(Log::Count(LogType::Info), 1);
    EXPECT_EQ(Log::Count(LogType::Error), 0);
}

}  // namespace
