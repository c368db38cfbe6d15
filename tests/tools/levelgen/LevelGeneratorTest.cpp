#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "levelgen/ContentAssets.h"
#include "levelgen/LevelGenerator.h"

namespace levelgen {
namespace {

namespace fs = std::filesystem;

Json Recipe(const std::string& sections, const std::string& extra = "") {
    return Json::parse(R"({ "name": "T", "seed": 3)" + extra + R"(, "sections": )" + sections +
                       "}");
}

const char* kGood = R"([ { "length": 48 },
    { "length": 96, "turn": 30, "balls": { "pattern": "ladder", "count": 3 } },
    { "length": 48, "turn": -30, "wall": 0 },
    { "length": 8, "gap": true },
    { "length": 64, "traps": 2, "balls": "pairs" },
    { "length": 32, "pole": "left" },
    { "length": 64, "bars": 1, "width": 10 } ])";

TEST(LevelGenerator, BuildsARoadEndingAtTheGoalOnXZero) {
    LevelResult r = LevelGenerator::Generate(Recipe(kGood));
    ASSERT_TRUE(r.ok) << r.errors.front();
    const Json& level = r.prefab;
    EXPECT_EQ(level["components"][0]["type"], "LevelManager");
    const Json* road = nullptr;
    const Json* goal = nullptr;
    int balls = 0;
    for (const Json& c : level["children"]) {
        if (c["name"] == "Road") road = &c;
        if (c["name"] == "Goal") goal = &c;
        if (c["name"] == "Balls") balls = static_cast<int>(c["children"].size());
    }
    ASSERT_TRUE(road && goal);
    const Json& points = (*road)["children"][0]["children"];
    ASSERT_GE(points.size(), 2u);
    int ends = 0;
    for (const Json& p : points) ends += p["components"][0].value("isEnd", false) ? 1 : 0;
    EXPECT_EQ(ends, 2);  // one gap, one pole bridge
    const Json& last = points.back()["transform"]["position"];
    const Json& before = points[points.size() - 2]["transform"]["position"];
    EXPECT_EQ(last[0].get<double>(), 0);
    EXPECT_EQ(before[0].get<double>(), 0);
    EXPECT_GT(last[2].get<double>(), before[2].get<double>());
    EXPECT_EQ((*goal)["transform"]["position"][0].get<double>(), 0);
    EXPECT_GT((*goal)["transform"]["position"][2].get<double>(), last[2].get<double>());
    EXPECT_EQ(balls, r.stats.balls);
    EXPECT_EQ(r.stats.walls, 1);
    EXPECT_EQ(r.stats.poles, 1);
    EXPECT_GT(r.stats.traps, 0);
    // The wall asks for what the ladder gives: 2 -> 16.
    ASSERT_EQ(r.stats.wallLogNumbers.size(), 1u);
    EXPECT_EQ(r.stats.wallLogNumbers[0], 4);
}

// The walls of a level are drawn for the power gauge a player has there: the balls are
// raised by it at run time, so the walls are raised by as much, and a wall that asks for K
// merges breaks for the start number doubled K times.
TEST(LevelGenerator, WallsAreRaisedWithTheGaugeOfTheirLevel) {
    struct Case {
        const char* gauge;
        const char* wall;
        int log;
        const char* text;
    };
    const Case cases[] = {
        {"", "0", 4, "16"},                          // what the ladder gives: 2 -> 16
        {R"(, "gauge": 3)", "0", 7, "128"},          // the same, from a start of 16
        {R"(, "gauge": 3)", R"({"merges": 2})", 6, "64"},
        {R"(, "gauge": 12)", R"({"merges": 3})", 15, "32A"},  // 12 raises as 11 does
        {R"(, "gauge": 3)", R"({"number": 64})", 6, "64"},   // a number stays as it is
    };
    for (const Case& c : cases) {
        LevelResult r = LevelGenerator::Generate(Recipe(
            R"([ { "length": 48 }, { "length": 96, "balls": { "pattern": "ladder", "count": 3 } },
                 { "length": 48, "wall": )" + std::string(c.wall) + R"( } ])",
            c.gauge));
        ASSERT_TRUE(r.ok) << c.gauge << c.wall << ": " << r.errors.front();
        ASSERT_EQ(r.stats.wallLogNumbers.size(), 1u);
        EXPECT_EQ(r.stats.wallLogNumbers[0], c.log) << c.gauge << c.wall;
        std::string text;
        for (const Json& g : r.prefab["children"])
            if (g["name"] == "Walls") text = g["children"][0]["overrides"]["Text"].dump();
        EXPECT_NE(text.find("\"" + std::string(c.text) + "\""), std::string::npos) << text;
    }
    // More merges than the balls before the wall offer cannot be beaten.
    LevelResult r = LevelGenerator::Generate(Recipe(
        R"([ { "length": 48 }, { "length": 96, "balls": { "pattern": "ladder", "count": 3 } },
             { "length": 48, "wall": {"merges": 4} } ])", R"(, "gauge": 2)"));
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.errors[0].find("wall of 128 cannot be beaten: the balls before it reach at most 64"),
              std::string::npos)
        << r.errors[0];
}

TEST(LevelGenerator, SameRecipeAndSeedGiveTheSameLevel) {
    Json recipe = Recipe(kGood);
    EXPECT_EQ(LevelGenerator::Generate(recipe).prefab.dump(),
              LevelGenerator::Generate(recipe).prefab.dump());
    EXPECT_NE(LevelGenerator::Generate(recipe, 4).prefab.dump(),
              LevelGenerator::Generate(recipe, 5).prefab.dump());
}

struct BadRecipe {
    const char* what;
    std::string sections;
    std::string extra;
    const char* message;
};

TEST(LevelGenerator, RefusesBadRecipesWithTheirReason) {
    const BadRecipe cases[] = {
        {"no sections", "[]", "", "not two road points"},
        {"turns that do not cancel", R"([{"length": 48, "turn": 30}])", "", "turns add up to 30"},
        {"road too narrow", R"([{"length": 48, "width": 6}])", "", "outside 9 to 20"},
        {"road too wide", "[{\"length\": 48}]", R"(, "width": 24)", "outside 9 to 20"},
        {"wall no ball reaches",
         R"([{"length": 80, "balls": "ladder"}, {"length": 40, "wall": {"number": 64}}])", "",
         "wall of 64 cannot be beaten: the balls before it reach at most 16"},
        {"gap too long", R"([{"length": 48}, {"length": 20, "gap": true}, {"length": 48}])", "",
         "cannot be jumped"},
        {"gap at the start", R"([{"length": 6, "gap": true}, {"length": 48}])", "",
         "must follow a road section"},
        {"two gaps in a row",
         R"([{"length": 48}, {"length": 6, "gap": true}, {"length": 6, "gap": true}, {"length": 48}])",
         "", "must follow a road section"},
        {"road into the sea", R"([{"length": 96, "climb": -20}])", "", "road sinks"},
        {"too long for one mesh", R"([{"length": 12000}])", "", "16-bit mesh"},
        {"unknown pattern", R"([{"length": 48, "balls": "spiral"}])", "", "must name a pattern"},
        {"wall not a power of two", R"([{"length": 48, "wall": {"number": 12}}])", "",
         "power of two"},
        {"typo in a key", R"([{"lenght": 48}])", "", "unknown key \"lenght\""},
        {"gauge not a whole number", "[{\"length\": 48}]", R"(, "gauge": 1.5)", "\"gauge\" must be"},
        {"negative merges", R"([{"length": 48, "wall": {"merges": -1}}])", "", "\"merges\" must be"},
        {"stretch out of range", "[{\"length\": 48}]", R"(, "stretch": 9)", "\"stretch\" must be"},
        {"row too wide for a narrow road",
         R"([{"length": 96, "width": 9, "balls": {"pattern": "row", "count": 3}}])", "",
         "does not fit across the road"},
    };
    for (const BadRecipe& c : cases) {
        LevelResult r = LevelGenerator::Generate(Recipe(c.sections, c.extra));
        EXPECT_FALSE(r.ok) << c.what;
        std::string all;
        for (const std::string& e : r.errors) all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << c.what << ": " << all;
    }
    LevelResult unnamed =
        LevelGenerator::Generate(Json::parse(R"({"sections": [{"length": 48}]})"));
    EXPECT_FALSE(unnamed.ok);
    LevelResult badName =
        LevelGenerator::Generate(Json::parse(R"({"name": "../x", "sections": [{"length": 48}]})"));
    ASSERT_FALSE(badName.ok);
    EXPECT_NE(badName.errors[0].find("may hold only"), std::string::npos);
}

// Every lying ball is handed to the level's ball manager, which gives it the look of the
// number the power gauge raises it to; lying balls stay apart even at their largest.
TEST(LevelGenerator, LevelBallsAreRaisedByTheLevelsBallManager) {
    LevelResult r = LevelGenerator::Generate(Recipe(
        R"([ { "length": 48 }, { "length": 96, "balls": "cluster" },
             { "length": 96, "balls": { "pattern": "ladder", "count": 3 } } ])"));
    ASSERT_TRUE(r.ok) << r.errors.front();
    const Json* manager = nullptr;
    for (const Json& c : r.prefab["components"])
        if (c["type"] == "BallManager") manager = &c;
    ASSERT_TRUE(manager);
    EXPECT_EQ((*manager)["_asset"], ContentAssets::kStageSquare);
    const Json* balls = nullptr;
    for (const Json& g : r.prefab["children"])
        if (g["name"] == "Balls") balls = &g["children"];
    ASSERT_TRUE(balls);
    ASSERT_EQ((*manager)["balls"].size(), balls->size());
    ASSERT_EQ(static_cast<int>(balls->size()), r.stats.balls);
    for (size_t i = 0; i < balls->size(); ++i) {
        const Json& b = (*balls)[i];
        EXPECT_EQ((*manager)["balls"][i], "@Balls/" + b["name"].get<std::string>() + "#Numbes");
        EXPECT_EQ(b["overrides"][""]["components"]["MeshRenderer"]["enabled"], false);
    }
    // The cluster's four balls of one number: apart by more than two of their largest radii.
    std::vector<platform::Vec3> cluster;
    for (size_t i = 0; i < 4; ++i) {
        const Json& p = (*balls)[i]["transform"]["position"];
        cluster.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
    }
    for (size_t i = 0; i < cluster.size(); ++i)
        for (size_t j = i + 1; j < cluster.size(); ++j)
            EXPECT_GT(platform::Length(cluster[i] - cluster[j]), 2 * ContentSizes::RaisedRadius(1))
                << i << " " << j;
}

TEST(LevelGenerator, StretchLengthensRoadSectionsInWholePointSteps) {
    LevelResult plain = LevelGenerator::Generate(Recipe(kGood));
    LevelResult longer = LevelGenerator::Generate(Recipe(kGood, R"(, "stretch": 1.7)"));
    ASSERT_TRUE(plain.ok && longer.ok) << (longer.errors.empty() ? "" : longer.errors.front());
    // The road sections grow, the gap and the pole do not, and the approach stays 48.
    EXPECT_GT(longer.stats.roadLength, plain.stats.roadLength * 1.5f);
    EXPECT_LT(longer.stats.roadLength, plain.stats.roadLength * 1.7f);
    EXPECT_EQ(longer.stats.gaps, plain.stats.gaps);
    EXPECT_EQ(longer.stats.poles, plain.stats.poles);
    // Points on the straight first stretch stay evenly spaced (48 * 1.7 -> 80 in steps of 8).
    const Json* road = nullptr;
    for (const Json& c : longer.prefab["children"])
        if (c["name"] == "Road") road = &c;
    ASSERT_TRUE(road);
    const Json& points = (*road)["children"][0]["children"];
    for (int k = 1; k <= 10; ++k)
        EXPECT_DOUBLE_EQ(points[k]["transform"]["position"][2].get<double>() -
                             points[k - 1]["transform"]["position"][2].get<double>(),
                         8.0)
            << "point " << k;
}

Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str(), nullptr, false);
}

const fs::path kAssets = TUMBLIX_SOURCE_ASSETS;

// The committed levels and content are what the generator makes now; a change to the
// generator or a recipe needs `levelgen --content` and `levelgen recipes/*.json` again.
TEST(LevelGenerator, CommittedLevelsMatchTheirRecipes) {
    fs::path recipes = kAssets.parent_path() / "tools" / "levelgen" / "recipes";
    int n = 0;
    for (const auto& e : fs::directory_iterator(recipes)) {
        Json recipe = ReadJson(e.path());
        ASSERT_FALSE(recipe.is_discarded()) << e.path();
        LevelResult r = LevelGenerator::Generate(recipe);
        ASSERT_TRUE(r.ok) << e.path() << ": " << r.errors.front();
        std::string name = r.prefab["name"].get<std::string>();
        Json committed = ReadJson(kAssets / "Prefabs" / "Levels" / (name + ".json"));
        EXPECT_TRUE(Json::parse(r.prefab.dump()) == committed) << name << " is stale";
        ++n;
    }
    EXPECT_GE(n, 30);
}

TEST(LevelGenerator, CommittedContentIsCurrent) {
    for (const auto& [path, doc] : ContentAssets::Build()) {
        Json committed = ReadJson(kAssets / (path + ".json"));
        EXPECT_TRUE(Json::parse(doc.dump()) == committed) << path << " is stale";
    }
}

bool HasComponent(const Json& node, const char* type) {
    if (!node.contains("components")) return false;
    for (const Json& c : node["components"])
        if (c["type"] == type) return true;
    return false;
}

// Falling off the road must end the run: a ball floats at the sea surface (-3) with its
// centre near it, so every sea volume has to reach above that.
TEST(LevelGenerator, SeaAndGoalVolumesCatchEveryBallThatLeavesTheRoad) {
    LevelResult r = LevelGenerator::Generate(Recipe(kGood));
    ASSERT_TRUE(r.ok);
    const Json* sea = nullptr;
    for (const Json& c : r.prefab["children"])
        if (c["name"] == "SeaTrap") sea = &c;
    ASSERT_TRUE(sea);
    double top = (*sea)["transform"]["position"][1].get<double>() +
                 (*sea)["overrides"][""]["components"]["BoxCollider"]["size"][1].get<double>() / 2;
    EXPECT_GT(top, -3 + 0.5);
    EXPECT_LT(top, 1.0);  // below the lowest road

    // A ball that leaves the goal stage past its end wall touches a trap (that clears).
    auto content = ContentAssets::Build();
    const Json& goal = content.at("Prefabs/Goal");
    double endWallBack = 0, catchFront = -1e9;
    for (const Json& c : goal["children"]) {
        if (c["name"] == "EndWall")
            endWallBack = c["transform"]["position"][2].get<double>() +
                          c["transform"]["scale"][2].get<double>() / 2;
        if (c.value("tag", "") == "Trap")
            catchFront = c["transform"]["position"][2].get<double>() -
                         c["components"][0]["size"][2].get<double>() / 2;
    }
    EXPECT_GT(catchFront, endWallBack);
    EXPECT_LT(catchFront - endWallBack, 3.0);
}

// A collider under its own body does not move with the player: the ball past 2048 would
// fall through the road and miss every trigger.
TEST(LevelGenerator, EveryPlayerColliderBelongsToThePlayersBody) {
    auto content = ContentAssets::Build();
    const Json& player = content.at("Prefabs/Player");
    ASSERT_TRUE(HasComponent(player, "RigidBody"));
    for (const Json& child : player["children"]) {
        if (!HasComponent(child, "SphereCollider")) continue;
        EXPECT_FALSE(HasComponent(child, "RigidBody")) << child.value("name", "");
    }
}

}  // namespace
}  // namespace levelgen
