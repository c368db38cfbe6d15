/*
 * Checks how LevelTable turns an index into a level name and how Load chooses between a named
 * table and its fallback. The index tests use a table built in memory. The loading tests write
 * JSON into a temporary asset root, which is swapped in for each test and put back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/TempDataDir.h"
#include "game/LevelTable.h"
#include "platform/assets/Assets.h"

using tumblix::LevelTable;

namespace {

LevelTable Abc() {
    LevelTable t;
    t.levels = {"A", "B", "C"};
    return t;
}

// A throw-away asset folder holding only the tables a test writes.
class LevelTableAssets : public TempDataDir {
protected:
    void SetUp() override {
        TempDataDir::SetUp();
        // The base SetUp comes first because it provides `dir`. The old root is saved before it is
        // replaced, and the cache is cleared so that no table from it is served.
        previousRoot = platform::Assets::Root();
        std::filesystem::create_directories(dir / "assets" / "LevelTables");
        platform::Assets::SetRoot(dir / "assets");
        platform::Assets::ClearCache();
    }
    void TearDown() override {
        // The root is restored before the base class tears the folder down.
        platform::Assets::SetRoot(previousRoot);
        platform::Assets::ClearCache();
        TempDataDir::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "assets" / "LevelTables" / (name + ".json")) << text;
    }
    std::filesystem::path previousRoot;
};

}  // namespace

TEST(LevelTableTest, IndexesWrapIntoTheTableBothWays) {
    const LevelTable t = Abc();
    // 7 mod 3 = 1 gives "B". For -4 the C++ remainder is -1, and adding 3 gives 2, so "C".
    const std::pair<int, const char*> cases[] = {{0, "A"},  {2, "C"},  {3, "A"}, {7, "B"},
                                                 {-1, "C"}, {-3, "A"}, {-4, "C"}};
    for (auto [index, name] : cases) EXPECT_EQ(t.GetName(index), name) << index;
    EXPECT_EQ(t.Count(), 3);
}

TEST(LevelTableTest, ExtremeIndexesStayInsideTheTable) {
    const LevelTable t = Abc();
    EXPECT_EQ(t.GetName(INT32_MAX), "B");  // 2147483647 mod 3 = 1
    // The remainder is -2, as 2147483646 divides by 3, and -2 + 3 = 1. Negating the index instead
    // would overflow.
    EXPECT_EQ(t.GetName(INT32_MIN), "B");  // -2147483648 wraps to 1
}

TEST(LevelTableTest, AnEmptyTableNamesNoLevel) {
    LevelTable t;
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.GetName(5), "");
}

TEST_F(LevelTableAssets, ReadsTheNamedTableElseTheFallback) {
    Write("orig", R"({"levels": ["Level1", "Level2"], "note": "ignored"})");
    Write("other", R"({"levels": ["X"]})");

    // Both tables exist here, so the named one must win.
    auto named = LevelTable::Load("other", "orig");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->levels, std::vector<std::string>{"X"});

    auto missing = LevelTable::Load("nonexistent", "orig");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->levels, (std::vector<std::string>{"Level1", "Level2"}));
}

TEST_F(LevelTableAssets, BrokenOrMissingTablesGiveTheFallbackOrNothing) {
    Write("orig", R"({"levels": ["Level1"]})");
    Write("broken", R"({"levels": [)");
    auto broken = LevelTable::Load("broken", "orig");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Count(), 1);

    std::filesystem::remove(dir / "assets" / "LevelTables" / "orig.json");
    // Without this the fallback read above could still come from the cache after its file is gone.
    platform::Assets::ClearCache();
    EXPECT_FALSE(LevelTable::Load("nonexistent", "orig"));
    EXPECT_GT(platform::Log::Count(platform::LogType::Error), 0);
}

TEST_F(LevelTableAssets, NamesThatAreNotTextsLeaveTheTableEmpty) {
    Write("mixed", R"({"levels": ["Level1", 3]})");
    auto t = LevelTable::Load("mixed", "orig");
    ASSERT_TRUE(t);
    // A single entry of the wrong type empties the list; "Level1" is not kept. The table itself
    // still counts as loaded.
    EXPECT_EQ(t->Count(), 0);
}

TEST(LevelTableShippedTest, BothShippedTablesNameLevels) {
    for (const char* name : {"orig", "210623"}) {
        // Checked first, because Load would answer a missing table with the fallback.
        ASSERT_TRUE(platform::Assets::Exists(std::string("LevelTables/") + name)) << name;
        auto t = LevelTable::Load(name, "none");
        ASSERT_TRUE(t) << name;
        EXPECT_GT(t->Count(), 0) << name;
    }
}
