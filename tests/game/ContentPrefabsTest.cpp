// The shipped content: every prefab builds, carries what the game code looks for, and the
// levels play as designed on real physics (the ball rolls, stays on the road, clears).
#include <gtest/gtest.h>

#include "GameTestFixture.h"
#include "game/BallAssets.h"
#include "game/Goal.h"
#include "game/GoalCollider.h"
#include "game/GoalHole.h"
#include "game/InfinityLevelManager.h"
#include "game/Obstacle.h"
#include "game/RoadPart.h"
#include "game/RoadPartNumberWall.h"
#include "game/Trap.h"
#include "geometry/GeometryComponents.h"
#include "geometry/RoadGenerator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

namespace gametest {
namespace {

class ContentTest : public ::testing::Test {
protected:
    void SetUp() override { vantu::RegisterGeometryComponents(); }
    std::unique_ptr<GameObject> Build(const std::string& path) {
        std::string error;
        auto g = Prefab::Build(path, &error);
        EXPECT_TRUE(g) << path << ": " << error;
        return g;
    }
    // Loads a level as the scene controller does and starts its manager.
    GameObject* StartLevel(const std::string& path) {
        std::string error;
        auto tree = Prefab::Build(path, &error);
        EXPECT_TRUE(tree) << error;
        if (!tree) return nullptr;
        GameObject* g = f.scene.Add(std::move(tree));
        f.level = g;
        f.Start();
        return g;
    }
    GameTestFixture f;
};

TEST_F(ContentTest, BallTemplatesCarryTheirNumberColourAndText) {
    float lastScale = 0;
    for (long long n = 2; n <= 4096; n *= 2) {
        GameObject* ball =
            Prefab::Instantiate("Prefabs/Balls/Ball" + std::to_string(n), nullptr, &f.scene);
        ASSERT_TRUE(ball);
        EXPECT_EQ(ball->name, std::to_string(n));
        auto* numbes = ball->GetComponent<Numbes>();
        ASSERT_TRUE(numbes);
        EXPECT_EQ(numbes->_index, n);
        ASSERT_TRUE(numbes->_assets) << "ball assets of " << n;
        EXPECT_EQ(numbes->_assets->materials.size(), 12u);
        ASSERT_TRUE(ball->GetComponent<RigidBody>());
        auto* renderer = ball->GetComponent<MeshRenderer>();
        ASSERT_TRUE(renderer && renderer->material());
        EXPECT_EQ(renderer->material()->name, std::to_string(n));
        auto* filter = ball->GetComponent<MeshFilter>();
        ASSERT_TRUE(filter && filter->mesh) << "ball mesh of " << n;
        EXPECT_GT(filter->mesh->TriangleCount(), 200u);
        ASSERT_TRUE(numbes->_numberText);
        EXPECT_EQ(numbes->_numberText->text, std::to_string(n));
        // Bigger numbers are bigger balls.
        EXPECT_GT(ball->transform().localScale().x, lastScale);
        lastScale = ball->transform().localScale().x;
    }
}

TEST_F(ContentTest, SharedPiecesBuildWithTheirParts) {
    auto wall = Build("Prefabs/Wall");
    ASSERT_TRUE(wall);
    auto* w = wall->GetComponent<RoadPartNumberWall>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->_wallText && w->_tile && w->_explosionRB && w->_wallCollider);
    EXPECT_EQ(w->_tileRigidbodies.size(), 12u);
    for (auto* rb : w->_tileRigidbodies) ASSERT_TRUE(rb && rb->isKinematic());
    EXPECT_TRUE(w->_wallCollider->isTrigger);
    EXPECT_EQ(w->_wallCollider->gameObject()->tag, "Wall");

    auto spikes = Build("Prefabs/Traps/Spikes");
    ASSERT_TRUE(spikes);
    EXPECT_EQ(spikes->tag, "Trap");
    EXPECT_TRUE(spikes->GetComponent<Trap>());
    ASSERT_TRUE(spikes->GetComponent<BoxCollider>());
    EXPECT_FALSE(spikes->GetComponent<BoxCollider>()->isTrigger);

    auto volume = Build("Prefabs/Traps/TrapVolume");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->tag, "Trap");
    EXPECT_TRUE(volume->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_TRUE(Build("Prefabs/Bar"));
    EXPECT_TRUE(Build("Prefabs/Sea"));
}

// Reactions no longer read tags: a volume with no obstacle to answer for it would be
// passed through as if it were not there.
TEST_F(ContentTest, EveryVolumeTheBallCanEnterSaysWhatItDoes) {
    std::vector<std::string> paths = {"Prefabs/Goal", "Prefabs/Wall", "Prefabs/Traps/TrapVolume",
                                      "Prefabs/Levels/InfinityLevel"};
    for (auto& e : std::filesystem::directory_iterator(Assets::Root() / "Prefabs" / "Infinity"))
        paths.push_back("Prefabs/Infinity/" + e.path().stem().string());
    int volumes = 0;
    for (const std::string& path : paths) {
        GameObject* g = Prefab::Instantiate(path, nullptr, &f.scene);
        ASSERT_TRUE(g) << path;
        for (Collider* c : g->GetComponentsInChildren<Collider>(true)) {
            if (!c->isTrigger) continue;
            ++volumes;
            EXPECT_TRUE(Obstacle::Of(c)) << path << ": " << c->gameObject()->name;
        }
    }
    EXPECT_GT(volumes, 40);
}

TEST_F(ContentTest, GoalStageHoldsHolesInOrderAlongZ) {
    auto goal = Build("Prefabs/Goal");
    ASSERT_TRUE(goal);
    auto* g = goal->GetComponent<Goal>();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->holes.size(), 12u);
    for (size_t i = 0; i < g->holes.size(); ++i) {
        GoalHole* h = g->holes[i];
        ASSERT_TRUE(h && h->bottomCollider && h->triggerCollider);
        EXPECT_EQ(h->number, 2 << i);
        Vec3 p = h->transform().localPosition();
        EXPECT_FLOAT_EQ(p.x, 0);
        EXPECT_NEAR(p.z, g->unitSize * static_cast<float>(i), 1e-3f);
        EXPECT_EQ(h->triggerCollider->gameObject()->tag, "Clear");
        auto* gc = h->triggerCollider->gameObject()->GetComponent<GoalCollider>();
        ASSERT_TRUE(gc);
        EXPECT_EQ(gc->index, 2 << i);
    }
    EXPECT_TRUE(g->wallTransform && g->over2048Parent && g->over2048Render && g->over2048Text);
    GameObject* line = goal->Find("GoalLine");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->tag, "Goal");
}

TEST_F(ContentTest, PlayerStartsWithAVisualPerNumber) {
    GameObject* level = f.Level();
    f.AddManager();
    GameObject* p = Prefab::Instantiate("Prefabs/Player", level, &f.scene);
    ASSERT_TRUE(p);
    p->transform().SetPosition({0, 1, 0});
    f.Start();
    ASSERT_TRUE(f.manager->PlayerObj());
    PlayerObj* player = f.manager->PlayerObj();
    EXPECT_EQ(player->balls().size(), 11u);
    EXPECT_TRUE(player->_bigNumber);
    EXPECT_FLOAT_EQ(player->Radius(), 0.7f);
    EXPECT_GT(player->_speed, 20);
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
}

// Every shipped numbered level: it loads, builds its road and goal, and with no input at
// all the ball rolls at a real pace and stays on the road for the first seconds.
TEST_F(ContentTest, LevelsLoadAndRollOnTheirRoad) {
    std::vector<std::string> levels;
    for (const std::string& path : Assets::List("Prefabs/Levels"))
        if (path.find("InfinityLevel") == std::string::npos) levels.push_back(path);
    ASSERT_GE(levels.size(), 1u);
    GameObject* previous = nullptr;
    for (const std::string& path : levels) {
        SCOPED_TRACE(path);
        // Only the level goes: the fixture's hub and touch surface stay for the next one.
        if (previous) f.scene.DestroyImmediate(previous);
        previous = nullptr;
        PhysicsWorld::Get().Reset();
        PhysicsWorld::Get().SetGravity({0, -9.81f, 0});
        GameObject* level = StartLevel(path);
        ASSERT_TRUE(level);
        previous = level;
        auto* road = level->GetComponentInChildren<vantu::RoadGenerator>();
        ASSERT_TRUE(road && road->floorRenderer);
        ASSERT_TRUE(level->GetComponentInChildren<Goal>());
        PlayerObj* player = f.manager->PlayerObj();
        ASSERT_TRUE(player);
        Vec3 start = player->Position();
        f.Frames(150);
        EXPECT_FALSE(player->Dead);
        float travelled = Length(player->Position() - start);
        EXPECT_GT(travelled, 50) << "three seconds of rolling";
        EXPECT_LT(travelled, 120);
        EXPECT_GT(player->Position().y, 0);
        f.manager = nullptr;
    }
}

// A shipped level's lying balls take the player's start number from the power gauge, so the
// first of them is still the one to take, and each shows the look of its raised number.
TEST_F(ContentTest, LevelBallsFollowThePowerGauge) {
    PhysicsWorld::Get().Reset();
    PhysicsWorld::Get().SetGravity({0, -9.81f, 0});
    f.SetGauge(3);
    GameObject* level = StartLevel("Prefabs/Levels/Level1");
    ASSERT_TRUE(level);
    PlayerObj* player = f.manager->PlayerObj();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Number(), 16);
    auto balls = level->GetComponentsInChildren<Numbes>();
    ASSERT_GE(balls.size(), 3u);
    long long smallest = 1LL << 40;
    for (Numbes* b : balls) {
        if (b->IsPlayer() || b->gameObject()->parent() == player->gameObject()) continue;
        SCOPED_TRACE(b->gameObject()->name);
        smallest = std::min<long long>(smallest, b->_index);
        EXPECT_GE(b->_index, 16);
        if (b->_index >= 4096) {
            // From 4096 on the ball shows its own mesh with its number as text.
            EXPECT_TRUE(b->gameObject()->GetComponent<MeshRenderer>()->enabled());
            EXPECT_TRUE(b->numberText()->gameObject()->activeInHierarchy());
            continue;
        }
        std::string look = "Ball" + std::to_string(b->_index) + "(Clone)";
        GameObject* shown = b->gameObject()->FindInDescendants(look);
        ASSERT_TRUE(shown) << look;
        EXPECT_TRUE(shown->activeInHierarchy());
        // Only the look shows: the ball's own mesh and number would overlap it.
        EXPECT_FALSE(b->gameObject()->GetComponent<MeshRenderer>()->enabled());
        EXPECT_FALSE(b->gameObject()->child(1)->activeSelf());
    }
    EXPECT_EQ(smallest, 16);
}

// Past 2048 the player shows its big-number ball; a lying ball of its number still merges
// into the player, not into that look.
TEST_F(ContentTest, BigPlayerTakesALyingBallOfItsNumber) {
    PhysicsWorld::Get().Reset();
    PhysicsWorld::Get().SetGravity({0, -9.81f, 0});
    f.SetGauge(11);
    // The player's visuals end at 2048: a gauge of 11 starts on the big-number ball, which
    // is no content error.
    std::vector<std::string> errors;
    int sub = platform::Log::Subscribe(
        [&](const std::string& m, const std::string&, platform::LogType t) {
            if (t == platform::LogType::Error) errors.push_back(m);
        });
    GameObject* level = StartLevel("Prefabs/Levels/Level1");
    platform::Log::Unsubscribe(sub);
    ASSERT_TRUE(level);
    PlayerObj* player = f.manager->PlayerObj();
    ASSERT_TRUE(player);
    ASSERT_EQ(player->Number(), 4096);
    ASSERT_NE(player->currentBall(), nullptr);
    EXPECT_EQ(player->currentBall()->name, "BigNumber");
    for (const std::string& e : errors) EXPECT_EQ(e.find("no ball visual"), std::string::npos) << e;
    Numbes* target = nullptr;
    for (Numbes* b : level->GetComponentsInChildren<Numbes>())
        if (b->Number() == 4096 && b->gameObject()->parent() != player->gameObject()) target = b;
    ASSERT_TRUE(target);
    f.Frames(5);
    target->transform().SetPosition(player->Position() + Vec3{0, 0.5f, 3});
    for (int i = 0; i < 100 && player->logNumber == 12; ++i) f.Frames(1);
    EXPECT_EQ(player->Number(), 8192);
    f.manager = nullptr;
}

// The goal stage works with the ball's physics: a ball of 8 rolled onto it stops in the 8
// slot and clears the level.
TEST_F(ContentTest, BallRollsIntoItsOwnHole) {
    GameObject* level = StartLevel("Prefabs/Levels/Level1");
    ASSERT_TRUE(level);
    PlayerObj* player = f.manager->PlayerObj();
    Goal* goal = level->GetComponentInChildren<Goal>();
    ASSERT_TRUE(goal);
    Vec3 g = goal->transform().position();
    player->logNumber = 3;
    player->GetRigidbody()->MovePosition(g + Vec3{0, 1.5f, -25});
    player->GetRigidbody()->SetVelocity({0, 0, 20});
    for (int i = 0; i < 600 && !player->Cleared && !player->Dead; ++i) f.Frames(1);
    EXPECT_TRUE(player->BeyondGoalLine);
    EXPECT_TRUE(player->Cleared);
    EXPECT_FALSE(player->Dead);
    // Cleared in the third slot, not beyond it.
    float slot = (player->Position().z - g.z) / goal->unitSize;
    EXPECT_NEAR(slot, 2, 0.6f);
}

TEST_F(ContentTest, EndlessLevelLaysItsPieces) {
    Main::infinityMode = true;
    GameObject* level = StartLevel("Prefabs/Levels/InfinityLevel");
    ASSERT_TRUE(level);
    auto* m = level->GetComponent<InfinityLevelManager>();
    ASSERT_TRUE(m);
    ASSERT_GE(m->_roadParts.size(), 12u);
    std::set<int> types;
    for (RoadPart* part : m->_roadParts) {
        ASSERT_TRUE(part);
        types.insert(static_cast<int>(part->roadType));
        EXPECT_GT(part->roadLength, 0);
        EXPECT_TRUE(part->gameObject()->Find("EndLine")) << part->gameObject()->name;
        EXPECT_TRUE(part->gameObject()->GetComponentInChildren<Numbes>())
            << part->gameObject()->name;
    }
    EXPECT_EQ(types.size(), 4u);
    ASSERT_TRUE(m->_wallParts);
    EXPECT_EQ(m->partQueue().size(), 8u);
    EXPECT_TRUE(f.errors.empty()) << f.errors.front();
}

}  // namespace
}  // namespace gametest
