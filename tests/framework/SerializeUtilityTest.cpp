/*
 * Checks loading a table from a named JSON asset, falling back to a default asset when the first
 * is missing, malformed, too deep or of the wrong shape. The fixture points the asset root at a
 * temporary folder, where each test writes the files it needs. The loader hands parsed JSON to the
 * table's FromJson, whose false result counts as a failed load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TempDataDir.h"
#include "framework/SerializeUtility.h"
#include "platform/assets/Assets.h"
#include "support/DeepJson.h"

using platform::Log;
using platform::LogType;

namespace {

struct Table {
    std::string name;
    bool FromJson(const nlohmann::json& j) {
        // The order matters: the key must be known to exist before it is indexed, and to be a
        // string before get, which throws on other types.
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) return false;
        name = j["name"].get<std::string>();
        return true;
    }
};

class SerializeUtilityTest : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The root is shared by the whole process, so it is put back in TearDown. The cache is
        // cleared both times because tests reuse names such as "orig" and "broken".
        _oldRoot = platform::Assets::Root();
        std::filesystem::create_directories(dir / "LevelTables");
        platform::Assets::SetRoot(dir);
        platform::Assets::ClearCache();
    }
    void TearDown() override {
        platform::Assets::SetRoot(_oldRoot);
        platform::Assets::ClearCache();
        TempDataDir::TearDown();
    }
    void Asset(const std::string& name, const std::string& text) {
        std::ofstream(dir / "LevelTables" / (name + ".json")) << text;
    }
    std::filesystem::path _oldRoot;
};

TEST_F(SerializeUtilityTest, NamedAssetThenFallbacks) {
    Asset("orig", R"({"name": "orig"})");
    Asset("210623", R"({"name": "210623"})");
    Asset("broken", R"({"name": )");
    using vantu::SerializeUtility;
    EXPECT_EQ(SerializeUtility::Load<Table>("210623", "orig", "LevelTables/")->name, "210623");
    EXPECT_EQ(SerializeUtility::Load<Table>("missing", "orig", "LevelTables/")->name, "orig");
    // A missing asset falls back without an error; a malformed one falls back too but logs one.
    EXPECT_EQ(Log::Count(LogType::Error), 0);
    EXPECT_EQ(SerializeUtility::Load<Table>("broken", "orig", "LevelTables/")->name, "orig");
    EXPECT_EQ(Log::Count(LogType::Error), 1);
}

TEST_F(SerializeUtilityTest, ADeeplyNestedAssetFallsBackToTheDefault) {
    Asset("orig", R"({"name": "orig"})");
    // Well formed and correctly named, so only the 10000 levels of nesting, against a limit of
    // 128, can cause the fallback.
    Asset("deep", R"({"name": "deep", "rows": )" + testsupport::NestedArrays(10000) + "}");
    std::string logged;
    const int id = Log::Subscribe(
        [&](const std::string& m, const std::string&, LogType) { logged += m + "\n"; });
    auto table = vantu::SerializeUtility::Load<Table>("deep", "orig", "LevelTables/");
    // Unsubscribed before the local string captured by the callback goes away.
    Log::Unsubscribe(id);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->name, "orig");
    EXPECT_NE(logged.find("LevelTables/deep: arrays and objects nested more than 128 deep"),
              std::string::npos)
        << logged;
}

TEST_F(SerializeUtilityTest, NothingWhenTheDefaultFailsToo) {
    // This parses, but FromJson rejects an array, whereas the next asset fails in the parser.
    Asset("broken", R"([1, 2])");
    Asset("bad_default", R"(not json)");
    using vantu::SerializeUtility;
    Log::ResetCounts();
    EXPECT_FALSE(SerializeUtility::Load<Table>("missing", "none", "LevelTables/"));
    EXPECT_EQ(Log::Count(LogType::Error), 1);  // "can't load default."
    EXPECT_FALSE(SerializeUtility::Load<Table>("broken", "none", "LevelTables/"));
    EXPECT_FALSE(SerializeUtility::Load<Table>("broken", "bad_default", "LevelTables/"));
    // Naming the failing asset as its own default still ends with an empty result.
    EXPECT_FALSE(SerializeUtility::Load<Table>("bad_default", "bad_default", "LevelTables/"));
}

}  // namespace
