/*
 * Drives InfinityLevelManager piece by piece and checks the numbers, joins, spacing and lifetime
 * of the road it lays. EndlessLevel builds the level with no pieces at the start, so a test fills
 * _roadParts with its own templates and every piece then comes from a CreateNewRoad call or from
 * the end-line trigger. The checks read the newest piece through lastRoad() and the running
 * maximum through lastMaxLogNumber().
 */
#include <gtest/gtest.h>

#include "GameTestFixture.h"
#include "game/EndLine.h"
#include "game/InfinityLevelManager.h"
#include "game/RoadPart.h"
#include "game/RoadPartNumberWall.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/TextMesh.h"

using namespace gametest;

namespace {

// A started endless level whose only road is what a test asks for. The raw pointers belong to the
// fixture's scene and are not deleted here.
struct EndlessLevel {
    GameTestFixture f;
    InfinityLevelManager* m = nullptr;
    PlayerObj* player = nullptr;

    EndlessLevel() {
        Main::infinityMode = true;
        f.Level("InfinityLevel");
        m = f.AddManager<InfinityLevelManager>();
        // Set before Start, so that CreateNewRoad calls alone decide how many pieces exist.
        m->_initRoadCount = 0;
        player = f.Player({0, 1, 0});
        m->_wallParts = Template("Wall", RoadPart::RoadType::Normal, {})
                            ->gameObject()
                            ->AddComponent<RoadPartNumberWall>();
        m->_wallParts->roadLength = 10;
        f.Start();
    }
    // An inactive piece template of length 20 with balls of the given log numbers.
    RoadPart* Template(const std::string& name, RoadPart::RoadType type, std::vector<int> logs) {
        // The template hangs under the level itself, next to the pieces laid from it. It is
        // therefore switched off at the end, and counts of pieces must filter on activeSelf.
        GameObject* g = f.scene.CreateObject(name, f.level);
        auto* part = g->AddComponent<RoadPart>();
        part->roadLength = 20;
        part->roadType = type;
        for (size_t i = 0; i < logs.size(); ++i) {
            Numbes* b = f.Ball(2, {float(i), 1, 0}, g);
            b->ChangeLogNumber(logs[i]);
        }
        GameObject* end = f.scene.CreateObject("EndLine", g);
        end->tag = "EndLine";
        end->AddComponent<BoxCollider>()->isTrigger = true;
        end->AddComponent<EndLine>();
        g->SetActive(false);
        return part;
    }
    std::vector<int> LastLogs() {
        std::vector<int> out;
        for (Numbes* n : m->lastRoad()->gameObject()->GetComponentsInChildren<Numbes>())
            out.push_back(n->logNumber);
        return out;
    }
};

TEST(InfinityLevelManager, HardWallsNeverRepeatOrFall) {
    // Equal numbers 6 and 6 give 7 on Hard and Middle but 5 on Easy. A first number already above
    // the second, 9 against 6, stays 9.
    EXPECT_EQ(InfinityLevelManager::WallLogNumber("Hard", 6, 6), 7);
    EXPECT_EQ(InfinityLevelManager::WallLogNumber("Hard", 9, 6), 9);
    EXPECT_EQ(InfinityLevelManager::WallLogNumber("Middle", 6, 6), 7);
    EXPECT_EQ(InfinityLevelManager::WallLogNumber("Easy", 6, 6), 5);
    EndlessLevel e;
    e.m->_roadParts = {e.Template("A", RoadPart::RoadType::Normal, {1, 3})};
    // The tenth piece has to be a number wall even though the only template in _roadParts is a
    // plain one.
    for (int i = 0; i < 10; ++i) e.m->CreateNewRoad();
    auto* wall = e.m->lastRoad()->gameObject()->GetComponent<RoadPartNumberWall>();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->_logNumber, std::max(e.m->lastMaxLogNumber(), 1));
    EXPECT_EQ(e.m->maxWallLogNumber(), wall->_logNumber);
}

TEST(InfinityLevelManager, NewPieceContinuesFromThePreviousPieceAndThePlayer) {
    for (bool pole : {false, true}) {
        EndlessLevel e;
        // The player's 4 and the previous maximum of 5 differ on purpose, so the result shows
        // which of them the new piece continued from.
        e.player->logNumber = 4;
        e.m->_roadParts = {e.Template("A", RoadPart::RoadType::Normal, {1, 5})};
        e.m->CreateNewRoad();
        ASSERT_EQ(e.m->lastMaxLogNumber(), 5);
        e.m->_roadParts = {e.Template(
            "B", pole ? RoadPart::RoadType::PoleLeft : RoadPart::RoadType::Normal, {1, 1, 2, 3})};
        e.m->CreateNewRoad();
        // The steps inside the piece are kept and only the base moves. A pole piece adds 5, taking
        // its lowest ball from 1 to 6, one above the previous maximum. A normal piece adds 3,
        // taking it from 1 to the player's 4.
        std::vector<int> expected =
            pole ? std::vector<int>{6, 6, 7, 8} : std::vector<int>{4, 4, 5, 6};
        EXPECT_EQ(e.LastLogs(), expected);
        EXPECT_EQ(e.m->lastMaxLogNumber(), expected.back());
        // Laid end to end along +z.
        EXPECT_FLOAT_EQ(e.m->lastRoad()->transform().position().z, 30);
    }
}

TEST(InfinityLevelManager, KeepsTenPiecesAndNeverJoinsDifferentPoles) {
    EndlessLevel e;
    e.m->_roadParts = {e.Template("L", RoadPart::RoadType::PoleLeft, {1}),
                       e.Template("R", RoadPart::RoadType::PoleRight, {1}),
                       e.Template("N", RoadPart::RoadType::Normal, {1})};
    RoadPart* previous = nullptr;
    // Twelve pieces are two more than the queue keeps, so the oldest two must go.
    for (int i = 0; i < 12; ++i) {
        e.m->CreateNewRoad();
        if (previous) {
            EXPECT_TRUE(e.m->lastRoad()->CanConnectWith(previous)) << i;
        }
        previous = e.m->lastRoad();
    }
    e.f.Frames(1);
    EXPECT_EQ(e.m->partQueue().size(), 10u);
    int pieces = 0;
    // The three templates and the wall template are children of the level too, but inactive, so
    // they are not counted.
    for (auto& c : e.f.level->children()) pieces += c->activeSelf() && c->GetComponent<RoadPart>();
    EXPECT_EQ(pieces, 10);
}

TEST(InfinityLevelManager, EachEndLineLaysOnePiece) {
    EndlessLevel e;
    e.m->_roadParts = {e.Template("A", RoadPart::RoadType::Normal, {1})};
    e.m->CreateNewRoad();
    e.player->SetLevelManager(e.m);
    auto* line = e.m->lastRoad()->gameObject()->Find("EndLine")->GetComponent<BoxCollider>();
    // Calls the trigger handler directly instead of rolling the ball there. One piece was laid by
    // hand, so the counter goes from 1 to 2.
    e.player->OnTriggerEnter(line);
    EXPECT_EQ(e.m->roadCounter(), 2);
    // A disabled volume sends no more trigger events.
    EXPECT_FALSE(line->enabled());
}

}  // namespace
