// --dev's live reload over a level, a recipe and a material in a scratch asset folder.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "game/GameTestFixture.h"
#include "game/LevelHotReload.h"
#include "geometry/GeometryComponents.h"
#include "geometry/RoadGenerator.h"
#include "platform/render/Materials.h"
#include "support/DeepJson.h"

using namespace gametest;
namespace fs = std::filesystem;

namespace {

// A straight road along +z from 0 to `length` with the player on it, named HotA.
nlohmann::json HotLevel(float length, float width = 14, const std::string& name = "HotA") {
    // Five points at even steps: a length of 80 puts them at z = 0, 20, 40, 60 and 80. The width
    // is the same at every point, so a test can read it back as RoadWidth.
    nlohmann::json points = nlohmann::json::array();
    for (int i = 0; i <= 4; ++i)
        points.push_back({{"name", "P" + std::to_string(i)},
                          {"transform", {{"position", {0, 0, length * i / 4}}}},
                          {"components", {{{"type", "RoadPoint"}, {"width", width}}}}});
    // Kinematic, so the ball stays where a test puts it and its position can be compared exactly
    // after a reload.
    nlohmann::json player = {
        {"name", "Player"},
        {"transform", {{"position", {0, 1, 2}}}},
        {"components",
         {{{"type", "RigidBody"}, {"mass", 1}, {"isKinematic", true}},
          {{"type", "SphereCollider"}, {"radius", 0.5}},
          {{"type", "PlayerObj"}, {"_ballsPref", {"Prefabs/TestBalls/Ball2"}}, {"logNumber", 1}}}}};
    // The "@" references name objects and components inside this same level, so they must match
    // the names "Road" and "Points" given below.
    return {{"name", name},
            {"components", {{{"type", "LevelManager"}, {"roadGenerator", "@Road#RoadGenerator"}}}},
            {"children",
             {{{"name", "Road"},
               {"components", {{{"type", "RoadGenerator"}, {"pointsRoot", "@Road/Points"}}}},
               {"children", {{{"name", "Points"}, {"children", points}}}}},
              player}}};
}

// Runs the real Main on a one-level table in a scratch folder, with the reloader watching that
// folder. Tests edit files with Write and call Poll, then look at the running level and at the
// last error in `shown`.
class LevelHotReloadTest : public ::testing::Test, public GameTestFixture {
protected:
    void SetUp() override {
        // The level names RoadGenerator and RoadPoint by type, so these must be registered before
        // Main loads it.
        vantu::RegisterGeometryComponents();
        Write("LevelTables/hot.json", R"({"levels": ["HotA"]})");
        Write("Prefabs/Levels/HotA.json", HotLevel(80).dump(1));
        Write("Materials/Hot/Glow.json", R"({"shader": "Unlit", "colors": {"_Color": [1, 0, 0, 1]}})");
        Assets::AddSearchPath(dir.path());
        saveData->SetTestGroupCount(RemoteConfig::TestGroupCount);
        // Picks the table written above. It has to come before Load and Main's Start, which loads
        // the first level.
        saveData->SetTestGroup(remoteConfig->GetTestIndex("LevelTable"), "LevelTable_hot");
        remoteConfig->Load();
        main = scene.CreateObject("Main")->AddComponent<Main>();
        main->_input = input;
        main->Start();
        // The generator is passed in as a callback, so recipes can be tested with the small Recipe
        // below.
        reload = std::make_unique<LevelHotReload>(dir.path() / "recipes", [this](auto&&... a) {
            return Recipe(a...);
        });
        reload->materialRoots = {dir.path()};
        reload->onError = [this](const std::string& e) { shown = e; };
        reload->Poll(*main);  // first look: remembers the files
    }
    void TearDown() override { reload.reset(); }

    void Write(const std::string& rel, const std::string& text) {
        fs::path file = dir.path() / rel;
        fs::create_directories(file.parent_path());
        // File times may be coarse: a new edit must look new.
        std::error_code ec;
        // For a file that does not exist yet this sets `ec`, and the time adjustment below is then
        // skipped, as there is no older time to differ from.
        auto before = fs::last_write_time(file, ec);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        if (!ec && fs::last_write_time(file) == before)
            fs::last_write_time(file, before + std::chrono::seconds(1));
    }
    // Stands in for the level generator: {"length": L} makes the road L long.
    bool Recipe(const std::string& text, const std::string& name, const fs::path& file,
                std::string& error) {
        // With exceptions off, broken text gives a discarded value, which is reported as an
        // ordinary failure.
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.contains("length")) {
            error = "section 0: no length";
            return false;
        }
        // The file is touched only after the recipe has passed, so a refused recipe leaves the
        // previous level file as it was.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << HotLevel(j["length"].get<float>(), 14, name).dump(1);
        return true;
    }
    // Looked up on each call, because a reload replaces the level and its player; a kept pointer
    // would refer to the old one.
    PlayerObj* Player() const { return main->levelManager()->PlayerObj(); }
    void MovePlayer(Vec3 p) { Player()->transform().SetPosition(p); }

    testsupport::TempDir dir{"tumblix-hot"};
    Main* main = nullptr;
    std::unique_ptr<LevelHotReload> reload;
    // The text last passed to onError. It goes back to empty when a good edit clears the error.
    std::string shown;
};

}  // namespace

TEST_F(LevelHotReloadTest, AnEditedLevelReplacesTheRunningOneKeepingThePlayersPlace) {
    ASSERT_EQ(main->LevelPath(), "Prefabs/Levels/HotA");
    // The new level has the same name, so only the object id tells a reloaded level from the old
    // one.
    const int before = main->levelObject()->id();
    // z = 30 lies on the 60 long road of the first edit but beyond the 20 long road of the second.
    MovePlayer({1.5f, 1, 30});
    Write("Prefabs/Levels/HotA.json", HotLevel(60, 12).dump(1));
    reload->Poll(*main);
    ASSERT_NE(main->levelObject()->id(), before);
    EXPECT_EQ(Player()->Position(), (Vec3{1.5f, 1, 30}));
    // The old road was 14 wide, so 12 proves the new content is in use.
    EXPECT_FLOAT_EQ(main->levelManager()->RoadWidth, 12);
    EXPECT_EQ(shown, "");
    // Nothing changed: no reload.
    const int now = main->levelObject()->id();
    reload->Poll(*main);
    EXPECT_EQ(main->levelObject()->id(), now);

    // The road no longer reaches the player: the level starts again.
    Write("Prefabs/Levels/HotA.json", HotLevel(20).dump(1));
    reload->Poll(*main);
    // Back at the position written in the level file, not at the kept (1.5, 1, 30).
    EXPECT_EQ(Player()->Position(), (Vec3{0, 1, 2}));
}

TEST_F(LevelHotReloadTest, ABadEditIsShownAndTheLastGoodVersionPlaysOnEvenAfterADeath) {
    // Each text fails at a different stage: parsing, building a component, the check for a
    // LevelManager, and the depth limit. `shows` is a part of the message expected for it.
    const struct {
        std::string text;
        const char* shows;
    } cases[] = {
        {"{\"name\": \"HotA\", ", "parse error"},
        {R"({"name": "HotA", "components": [{"type": "NoSuchThing"}]})", "NoSuchThing"},
        {R"({"name": "HotA"})", "no LevelManager"},
        // Refused before it is parsed, like every other file read.
        {HotLevel(70).dump().insert(1, R"("deep": )" + testsupport::NestedArrays(1000) + ","),
         "nested more than 128 deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const int before = main->levelObject()->id();
        Write("Prefabs/Levels/HotA.json", c.text);
        reload->Poll(*main);
        // A refused edit must leave the very same level object running.
        EXPECT_EQ(main->levelObject()->id(), before);
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
        EXPECT_EQ(shown, reload->error());
    }
    // A retry while the file is bad plays the last good version, not the next level.
    main->Reset();
    ASSERT_NE(main->levelObject(), nullptr);
    EXPECT_EQ(main->levelObject()->name, "HotA");
    EXPECT_NE(main->levelManager()->PlayerObj(), nullptr);
    // Fixed: reloaded and the error goes away.
    Write("Prefabs/Levels/HotA.json", HotLevel(70, 10).dump(1));
    reload->Poll(*main);
    EXPECT_EQ(shown, "");
    EXPECT_FLOAT_EQ(main->levelManager()->RoadWidth, 10);
}

TEST_F(LevelHotReloadTest, ARecipeGoesThroughTheGeneratorToTheLevelsFile) {
    // z = 50 is on both the old road of 80 and the new one of 120, so the place is kept.
    MovePlayer({0, 1, 50});
    Write("recipes/HotA.json", R"({"length": 120})");
    reload->Poll(*main);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(Player()->Position(), (Vec3{0, 1, 50}));
    auto written = nlohmann::json::parse(std::ifstream(dir.path() / "Prefabs/Levels/HotA.json"));
    // Compared as parsed JSON, so layout does not matter. It also shows that the recipe's file
    // name became the level's name, since HotLevel defaults to HotA.
    EXPECT_EQ(written, HotLevel(120));
    // Taken once: the written level is not reloaded again on the next look.
    const int id = main->levelObject()->id();
    reload->Poll(*main);
    EXPECT_EQ(main->levelObject()->id(), id);

    // Valid JSON without a length: the generator's own message must come through with the file
    // name in front, and both the running level and its file stay as they were.
    Write("recipes/HotA.json", R"({"turn": 20})");
    reload->Poll(*main);
    EXPECT_NE(shown.find("HotA.json: section 0: no length"), std::string::npos) << shown;
    EXPECT_EQ(main->levelObject()->id(), id);
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(dir.path() / "Prefabs/Levels/HotA.json")),
              HotLevel(120));
}

TEST_F(LevelHotReloadTest, AMaterialChangesInPlaceAndABadOneKeepsItsLastColours) {
    // Held through all the edits. Objects in a level hold materials in the same way, so a reload
    // has to change this object and not make a second one.
    auto glow = Materials::Load("Materials/Hot/Glow");
    ASSERT_EQ(glow->GetColor("_Color"), (Color{1, 0, 0, 1}));
    Write("Materials/Hot/Glow.json", R"({"shader": "Unlit", "colors": {"_Color": [0, 1, 0, 1]}})");
    reload->Poll(*main);
    EXPECT_EQ(glow->GetColor("_Color"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(Materials::Load("Materials/Hot/Glow"), glow);

    // A text where four numbers belong: the green from the edit before must stay.
    Write("Materials/Hot/Glow.json", R"({"shader": "Unlit", "colors": {"_Color": "green"}})");
    reload->Poll(*main);
    EXPECT_EQ(glow->GetColor("_Color"), (Color{0, 1, 0, 1}));
    EXPECT_NE(shown.find("Materials/Hot/Glow"), std::string::npos) << shown;
    Write("Materials/Hot/Glow.json", R"({"shader": "Unlit", "deep": )" +
                                         testsupport::NestedArrays(1000) + "}");
    reload->Poll(*main);
    EXPECT_EQ(glow->GetColor("_Color"), (Color{0, 1, 0, 1}));
    EXPECT_NE(shown.find("nested more than 128 deep"), std::string::npos) << shown;
    Write("Materials/Hot/Glow.json", R"({"shader": "Unlit", "colors": {"_Color": [0, 0, 1, 1]}})");
    reload->Poll(*main);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(glow->GetColor("_Color"), (Color{0, 0, 1, 1}));
    // The cached material comes from the scratch folder and must not be handed to later tests.
    Materials::ClearCache();
}

TEST_F(LevelHotReloadTest, FilesAreLookedAtOnlyOnceAnIntervalHasPassed) {
    Write("Prefabs/Levels/HotA.json", HotLevel(60, 12).dump(1));
    const int before = main->levelObject()->id();
    // Two steps add up to 0.2 s and look at nothing; the third brings 0.3 s and the edit is found.
    // The interval therefore lies between the two.
    reload->Update(*main, 0.1f);
    reload->Update(*main, 0.1f);
    EXPECT_EQ(main->levelObject()->id(), before);
    reload->Update(*main, 0.1f);
    EXPECT_NE(main->levelObject()->id(), before);
}
