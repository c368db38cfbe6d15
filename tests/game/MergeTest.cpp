/*
 * Checks what numbered balls do when they touch, take damage or are raised by the power gauge. The
 * merge and damage tests build their world through GameTestFixture in the order gauge if needed,
 * level, manager, road, balls, Start(), then push a ball or call a damage handler and step frames.
 * On a merge the number changes at contact, while the look and the deactivation of the absorbed
 * ball follow when the fly-in ends, so tests that check those step a few more frames first. The
 * last test drives BallManager directly, without Start() or physics.
 */
#include <gtest/gtest.h>

#include "GameTestFixture.h"
#include "game/BallManager.h"
#include "game/StageSquareSO.h"
#include "game/Trap.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"

using namespace gametest;

namespace {

TEST(Merge, PlayerAbsorbsAnEqualBallWhicheverSideHandlesTheContact) {
    // Running both creation orders lets either ball be the one that handles the contact; the
    // outcome must be the same.
    for (bool ballFirst : {false, true}) {
        GameTestFixture f;
        f.SetGauge(2);  // the player starts at 8
        f.Level();
        f.AddManager();
        f.Road();
        Numbes* lying = ballFirst ? f.Ball(8, {0, 0.6f, 2}) : nullptr;
        PlayerObj* p = f.Player({0, 0.6f, 0});
        if (!ballFirst) lying = f.Ball(8, {0, 0.6f, 2});
        f.Start();
        ASSERT_EQ(p->Number(), 8);
        p->_speed = 6;
        // Two 8s make 16, so the log number goes from 3 to 4. The stream at the end tells which
        // creation order failed.
        ASSERT_TRUE(RunUntil(f, [&] { return p->logNumber == 4; })) << ballFirst;
        EXPECT_EQ(p->Number(), 16);
        // The look changes when the fly-in ends, 0.1 s later.
        EXPECT_EQ(p->currentBall()->name, "8");
        // During the fly-in the absorbed ball is still active but its collider is already off, so
        // it cannot cause a second contact on the way.
        EXPECT_TRUE(lying->gameObject()->activeSelf());
        EXPECT_FALSE(lying->gameObject()->GetComponent<Collider>()->enabled());
        f.Frames(8);
        EXPECT_EQ(p->currentBall()->name, "16");
        EXPECT_FALSE(lying->gameObject()->activeSelf());
        ASSERT_FALSE(f.cues.empty());
        EXPECT_EQ(f.cues[0].clips.at(0).name, "ForNative/Pop (6)_m3");
        EXPECT_FLOAT_EQ(f.cues[0].clips.at(0).volume, 0);
    }
}

TEST(Merge, TwoLyingBallsMergeIntoTheSmallerIdentity) {
    GameTestFixture f;
    f.Level();
    f.AddManager();
    f.Road();
    f.Player({5, 0.6f, -3});
    // The ball created first is the one that lies still, and the second is pushed into it. Since a
    // survives, creation order and not motion picks the survivor.
    Numbes* a = f.Ball(4, {0, 0.6f, 10});
    Numbes* b = f.Ball(4, {0, 0.6f, 8});
    f.Start();
    float scale = a->transform().localScale().x;
    b->GetRigidbody()->SetVelocity({0, 0, 6});
    ASSERT_TRUE(RunUntil(f, [&] { return a->Number() == 8; }));
    // The absorbed ball keeps its old number; only the survivor doubles.
    EXPECT_EQ(b->Number(), 4);
    f.Frames(8);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_NEAR(a->transform().localScale().x, scale + 0.2f, 1e-5f);
    // The (0, 8, 10) impulse sends it up and on.
    EXPECT_GT(a->GetRigidbody()->velocity().y, 2.0f);
    // Two lying balls merge at volume -6, against 0 when the player takes part.
    EXPECT_FLOAT_EQ(f.cues.at(0).clips.at(0).volume, -6);
}

TEST(Merge, MergedBallShowsTheColourOfItsNewNumberUnderTheMeshLook) {
    GameTestFixture f;
    // The test means something only with the mesh look switched on, so too low a version stops it
    // here instead of failing later on a missing look.
    ASSERT_GE(f.remoteConfig->BallMeshVersion(), 28);
    f.Level();
    f.AddManager();
    f.Road();
    f.Player({5, 0.6f, -3});
    Numbes* a =
        Prefab::Instantiate("Prefabs/LookBalls/Ball4", f.level, &f.scene)->GetComponent<Numbes>();
    Numbes* b =
        Prefab::Instantiate("Prefabs/LookBalls/Ball4", f.level, &f.scene)->GetComponent<Numbes>();
    a->transform().SetPosition({0, 0.6f, 10});
    b->transform().SetPosition({0, 0.6f, 8});
    f.Start();
    // The pointer is taken before the merge and used after it, so the checks below also require
    // that the same look object is recoloured, not replaced.
    GameObject* look = a->gameObject()->FindInDescendants("Mesh");
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(look->activeInHierarchy());
    b->GetRigidbody()->SetVelocity({0, 0, 6});
    ASSERT_TRUE(RunUntil(f, [&] { return a->Number() == 8; }));
    f.Frames(8);
    EXPECT_EQ(look->GetComponent<MeshRenderer>()->material()->name, "8");
    EXPECT_EQ(a->numberText()->text, "8");
    // A number set from outside (endless mode) recolours the same look.
    a->ChangeLogNumber(5);
    EXPECT_EQ(look->GetComponent<MeshRenderer>()->material()->name, "32");
}

TEST(Merge, DifferentNumbersOnlyBounceWithTheCollisionSound) {
    GameTestFixture f;
    f.SetGauge(2);
    f.Level();
    f.AddManager();
    f.Road();
    PlayerObj* p = f.Player({0, 0.6f, 0});
    // The player is 8 (log 3) and this ball 16 (log 4), so the numbers differ and neither may
    // change.
    Numbes* lying = f.Ball(16, {0, 0.7f, 2});
    f.Start();
    p->_speed = 6;
    ASSERT_TRUE(RunUntil(f, [&] { return !f.cues.empty(); }));
    EXPECT_EQ(p->logNumber, 3);
    EXPECT_EQ(lying->Number(), 16);
    EXPECT_EQ(f.cues[0].clips.at(0).name, "ForNative/Pop (4)_p5");  // 3 + 4 = 7
}

TEST(Merge, EqualityIsOnNumberNotOnLogNumber) {
    GameTestFixture f;
    f.Level();
    f.AddManager();
    f.Road();
    f.Player({5, 0.6f, -3});
    Numbes* a = f.Ball(2, {0, 0.6f, 10});
    Numbes* b = f.Ball(2, {0, 0.6f, 8});
    f.Start();
    // The logs are now 1 for a and 32 for b while both Numbers are 2. A comparison of logs would
    // refuse the merge; a reaching log 2 proves the Numbers are compared.
    b->ChangeLogNumber(32);  // 2^32 reduces to the Number 2
    ASSERT_EQ(b->Number(), 2);
    b->GetRigidbody()->SetVelocity({0, 0, 6});
    EXPECT_TRUE(RunUntil(f, [&] { return a->logNumber == 2; }));
}

TEST(Damage, TrapContactsAreSpacedByTheDamageTimer) {
    GameTestFixture f;
    f.SetGauge(3);  // 16
    f.Level();
    f.AddManager();
    f.Road();
    PlayerObj* p = f.Player({0, 0.6f, 0});
    f.Start();
    // The contact is made by hand and passed to the handler, so the test alone decides when each
    // hit happens.
    GameObject* trap = f.scene.CreateObject("Spikes", f.level);
    trap->tag = "Trap";
    trap->AddComponent<Trap>();
    Collision c;
    c.gameObject = trap;
    c.collider = trap->AddComponent<BoxCollider>();
    // Puts the timer in a state where the first hit counts at once. The hits then give 4 to 3, 3
    // again because it comes too soon, and 2 after the wait.
    p->damageTimer = -1;
    p->OnCollisionEnter(c);
    EXPECT_EQ(p->logNumber, 3);
    p->OnCollisionEnter(c);  // within 0.1 s
    EXPECT_EQ(p->logNumber, 3);
    f.Frames(6);
    p->OnCollisionEnter(c);
    EXPECT_EQ(p->logNumber, 2);
}

TEST(Damage, AtEightDropsAFourThatFallsThroughTheRoad) {
    GameTestFixture f;
    f.SetGauge(2);
    f.Level();
    f.AddManager();
    f.Road();
    PlayerObj* p = f.Player({0, 0.6f, 0});
    f.Start();
    p->_speed = 0;
    // The dropped piece is added as the last child of the level, so the old child count is also
    // its index.
    size_t before = f.level->childCount();
    p->OnDamage(nullptr);
    EXPECT_EQ(p->Number(), 4);
    EXPECT_EQ(p->currentBall()->name, "4");
    ASSERT_EQ(f.level->childCount(), before + 1);
    GameObject* piece = f.level->child(int(before));
    EXPECT_EQ(piece->name, "4");
    // As a trigger the piece is not held up by the road, which is why it can sink below -2 while
    // the player stays on top.
    EXPECT_TRUE(piece->GetComponent<Collider>()->isTrigger);
    f.Frames(150);
    EXPECT_LT(piece->transform().position().y, -2.0f);
    EXPECT_GT(p->Position().y, 0.0f);  // the ball itself stays on the road
    EXPECT_FALSE(p->Dead);
}

// No gauge is set, so the player stands at 2 and has no smaller number to fall to. Death comes in
// the same call, with no frame stepped; only endless mode also deactivates the ball.
TEST(Damage, AtTwoKillsAtOnceAndHidesTheBallInEndlessMode) {
    for (bool endless : {false, true}) {
        GameTestFixture f;
        Main::infinityMode = endless;
        f.Level();
        f.AddManager();
        f.Road();
        PlayerObj* p = f.Player({0, 0.6f, 0});
        f.Start();
        p->OnDamage(nullptr);
        EXPECT_TRUE(p->Dead);
        EXPECT_EQ(p->DeadTimer, std::numeric_limits<float>::max());
        EXPECT_EQ(p->gameObject()->activeSelf(), !endless);
    }
}

TEST(LevelUpBalls, GaugeThreeRaisesTheLyingBalls) {
    GameTestFixture f;
    f.Level();
    auto* bm = f.level->AddComponent<BallManager>();
    bm->_asset = StageSquareSO::Load("StageSquare/Test");
    ASSERT_TRUE(bm->_asset);
    Numbes* two = f.Ball(2, {0, 1, 5});
    Numbes* big = f.Ball(512, {2, 1, 5});
    bm->balls = {two, big};
    float twoScale = two->transform().localScale().x;
    // Three gauge steps multiply by 2^3 = 8: the 2 becomes 16 and the 512 becomes 4096.
    bm->SetLevelUpBalls(3);
    EXPECT_EQ(two->_index, 16);
    EXPECT_EQ(two->logNumber, 1);  // the look changes, the log number stays
    // The scale grows by 0.2 per step, 0.6 in all, and the centre rises by half of that, 0.3, so
    // the underside stays where it was.
    EXPECT_NEAR(two->transform().localScale().x, twoScale + 0.6f, 1e-5f);
    // Grown, it still rests where it lay instead of starting inside the road.
    EXPECT_NEAR(two->transform().position().y, 1 + 0.3f, 1e-5f);
    ASSERT_NE(two->gameObject()->FindInDescendants("Ball16(Clone)"), nullptr);
    EXPECT_EQ(big->_index, 4096);
    // Unlike the small ball, this one does take the new log number, 9 + 3 = 12, and shows it by
    // material and text.
    EXPECT_EQ(big->logNumber, 12);
    // Eleven materials: log number 12 wraps to the first.
    EXPECT_EQ(big->gameObject()->GetComponent<MeshRenderer>()->material()->name, "2");
    EXPECT_EQ(big->numberText()->text, "4096");
    EXPECT_TRUE(big->numberText()->gameObject()->activeInHierarchy());
}

}  // namespace
