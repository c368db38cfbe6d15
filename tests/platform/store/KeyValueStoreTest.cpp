#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"
#include "platform/store/KeyValueStore.h"

namespace fs = std::filesystem;
using platform::KeyValueStore;
using platform::Log;
using platform::LogType;

namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() /
               ("kvstore-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        Log::SetEcho(false);
        Log::ResetCounts();
    }
    void TearDown() override {
        Log::SetEcho(true);
        fs::remove_all(_dir);
    }
    fs::path File() const { return _dir / "prefs.sqlite"; }
    fs::path _dir;
};

TEST_F(KeyValueStoreTest, ValuesSurviveReopenWithTheirKinds) {
    {
        KeyValueStore store(File());
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("powerGaugeLevel", 7);
        store.SetFloat("volume", 0.25f);
        store.SetString("record", "{\"a\":1}");
        store.SetString("unicode", "読取 ok");
        store.SetInt("gone", 1);
        store.DeleteKey("gone");
        store.SetInt("powerGaugeLevel", 8);  // overwrite keeps one row
    }
    KeyValueStore store(File());
    EXPECT_EQ(store.GetInt("powerGaugeLevel"), 8);
    EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.25f);
    EXPECT_EQ(store.GetString("record"), "{\"a\":1}");
    EXPECT_EQ(store.GetString("unicode"), "読取 ok");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_TRUE(store.HasKey("volume"));
    // A value read as another kind, or a missing key, gives the caller's default.
    EXPECT_EQ(store.GetInt("volume", -1), -1);
    EXPECT_EQ(store.GetString("powerGaugeLevel", "d"), "d");
    EXPECT_FLOAT_EQ(store.GetFloat("missing", 3.5f), 3.5f);

    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("record"));
    EXPECT_EQ(Log::Count(LogType::Error), 0);
}

TEST_F(KeyValueStoreTest, KeysAreDataNotSql) {
    KeyValueStore store(File());
    const std::string key = "x'); DROP TABLE kv; --";
    store.SetString(key, "v");
    store.SetInt("other", 2);
    EXPECT_EQ(store.GetString(key), "v");
    EXPECT_EQ(store.GetInt("other"), 2);
}

TEST_F(KeyValueStoreTest, FlushLeavesNoPendingJournal) {
    KeyValueStore store(File());
    store.SetString("k", std::string(10000, 'x'));
    store.Flush();
    fs::path wal = File();
    wal += "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    // The main file alone now holds the value.
    fs::copy_file(File(), _dir / "copy.sqlite");
    KeyValueStore copy(_dir / "copy.sqlite");
    EXPECT_EQ(copy.GetString("k").size(), 10000u);
}

TEST_F(KeyValueStoreTest, DamagedFileIsMovedAsideAndReplaced) {
    {
        std::ofstream out(File(), std::ios::binary);
        out << "this is not a database, just some text that fills a page or so.";
    }
    {
        KeyValueStore store(File());
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(Log::Count(LogType::Warning), 2);  // cannot open + moved aside
        EXPECT_FALSE(store.HasKey("anything"));
        store.SetInt("fresh", 5);
    }
    int aside = 0;
    for (auto& entry : fs::directory_iterator(_dir))
        if (entry.path().filename().string().find("prefs.sqlite.damaged-") == 0) ++aside;
    EXPECT_EQ(aside, 1);
    KeyValueStore reopened(File());
    EXPECT_EQ(reopened.GetInt("fresh"), 5);
}

TEST_F(KeyValueStoreTest, UnwritableFolderFallsBackToMemory) {
    std::ofstream(_dir / "blocker") << "a file where a folder should be";
    KeyValueStore store(_dir / "blocker" / "prefs.sqlite");
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("k", 3);
    EXPECT_EQ(store.GetInt("k"), 3);
    EXPECT_GE(Log::Count(LogType::Error), 1);
}

TEST(DataFolderTest, EnvironmentPrecedence) {
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/override", "/xdg", "/home/p", "/tmp/override"},
        {"", "/xdg", "/home/p", "/xdg/tumblix"},
        {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/tumblix"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share/tumblix"},
    };
    auto save = [](const char* n) {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* n, const char* v) {
        if (v)
            setenv(n, v, 1);
        else
            unsetenv(n);
    };
    auto oldData = save("TUMBLIX_DATA_DIR"), oldXdg = save("XDG_DATA_HOME"), oldHome = save("HOME");
    for (const Case& c : cases) {
        put("TUMBLIX_DATA_DIR", c.dataDir);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(platform::DataFolder::Path(), fs::path(c.expected)) << c.expected;
    }
    put("TUMBLIX_DATA_DIR", oldData ? oldData->c_str() : nullptr);
    put("XDG_DATA_HOME", oldXdg ? oldXdg->c_str() : nullptr);
    put("HOME", oldHome ? oldHome->c_str() : nullptr);
}

TEST(SharedStoreTest, LivesInTheDataFolderAndReopens) {
    fs::path dir = fs::temp_directory_path() / "kvstore-shared-test";
    fs::remove_all(dir);
    setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
    KeyValueStore::ResetShared();
    KeyValueStore::Shared().SetString("Vantu.HyperCasual.SystemService.SaveData", "{}");
    EXPECT_EQ(KeyValueStore::Shared().File(), dir / "prefs.sqlite");
    KeyValueStore::ResetShared();
    EXPECT_EQ(KeyValueStore::Shared().GetString("Vantu.HyperCasual.SystemService.SaveData"), "{}");
    KeyValueStore::ResetShared();
    unsetenv("TUMBLIX_DATA_DIR");
    fs::remove_all(dir);
}

}  // namespace
