#include <gtest/gtest.h>

#include <cmath>

#include "GameTestFixture.h"
#include "app/AutoPlayer.h"
#include "game/Obstacle.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"

namespace {
using namespace gametest;

// A kind of obstacle the game itself does not know: defined, registered and placed by the
// content of this test alone.
class Puddle : public ComponentT<Puddle>, public Obstacle {
public:
    static constexpr const char* kTypeName = "Puddle";
    float worth = 0;
    mutable int asked = 0;

    void Reflect(FieldVisitor& v) override { v("worth", worth); }
    void OnBallHit(Ball& ball, const Collision& c) override { ball.TakeDamage(c.collider); }
    void OnPlayerEnter(PlayerObj& player, Collider& volume) override {
        (void)volume;
        player.Crash(gameObject());
    }
    void Steer(const PlayerObj& player, std::vector<Steering>& out) const override {
        (void)player;
        ++asked;
        out.push_back({transform().position(), 1.5f, worth});
    }
};

Puddle* PlacePuddle(GameTestFixture& f, Vec3 at) {
    ComponentRegistry::Register<Puddle>();
    GameObject* g = Prefab::Instantiate("Prefabs/TestObstacles/Puddle", f.level, &f.scene);
    g->transform().SetPosition(at);
    return g->GetComponent<Puddle>();
}

TEST(Obstacles, ANewKindIsAskedWhenTheBallTouchesItOrEntersItsVolume) {
    GameTestFixture f;
    f.SetGauge(3);  // 16
    f.Level();
    f.AddManager();
    f.Road();
    PlayerObj* p = f.Player({0, 0.6f, 0});
    f.Start();
    Puddle* puddle = PlacePuddle(f, {0, 0, 30});
    ASSERT_TRUE(puddle) << "the content names the new kind";
    ASSERT_EQ(p->logNumber, 4);

    Collision c;
    c.gameObject = puddle->gameObject();
    c.collider = puddle->gameObject()->GetComponent<BoxCollider>();
    p->damageTimer = -1;
    p->OnCollisionEnter(c);
    EXPECT_EQ(p->logNumber, 3) << "its touch halves the ball";

    // The volume is a child of the puddle: the ball finds the obstacle above it.
    auto* volume = puddle->gameObject()->Find("Volume")->GetComponent<BoxCollider>();
    p->OnTriggerEnter(volume);
    EXPECT_TRUE(p->Dead);
    EXPECT_EQ(p->deathCause.Get(), puddle->gameObject());
}

TEST(Obstacles, ARollingBallMeetsANewKindThroughThePhysics) {
    GameTestFixture f;
    f.SetGauge(3);
    f.Level();
    f.AddManager();
    f.Road();
    PlayerObj* p = f.Player({0, 0.6f, 0});
    p->_speed = 8;
    f.Start();
    PlacePuddle(f, {0, 0, 12});
    const int before = p->logNumber;
    for (int i = 0; i < 250 && p->logNumber == before && !p->Dead; ++i) f.Frames(1);
    EXPECT_EQ(p->logNumber, before - 1);
}

// The lane the autoplayer drags toward, as the sideways move of its finger over a few
// frames (the first frame presses it).
float AutoplayerDrag(GameTestFixture& f, AutoPlayer& autoplayer) {
    float x0 = 0, x1 = 0;
    bool down = false;
    Input::SetListener([&](const Input::Event& e) {
        if (e.kind == Input::Event::Kind::PointerDown) down = true, x0 = x1 = e.position.x;
        if (e.kind == Input::Event::Kind::PointerMove) x1 = e.position.x;
    });
    for (int i = 0; i < 4; ++i) {
        autoplayer.Frame(f.scene);
        f.Frames(1);
    }
    Input::SetListener(nullptr);
    EXPECT_TRUE(down);
    return x1 - x0;
}

TEST(Obstacles, TheAutoplayerAsksANewKindHowToSteer) {
    struct Case {
        float across, worth;
    };
    float drag[3] = {};
    // Worth taking on the one side, on the other, and worth nothing.
    const Case cases[] = {{3, 25}, {-3, 25}, {0, 0}};
    for (int k = 0; k < 3; ++k) {
        GameTestFixture f;
        f.Level();
        f.AddManager();
        f.Road();
        // The level's sensitivity: a drag moves the ball without the finger leaving the screen.
        f.Player({0, 0.6f, 0})->forceSensitivity = 400;
        f.Start();
        f.Frames(2);
        Puddle* puddle = PlacePuddle(f, {cases[k].across, 0, 15});
        puddle->worth = cases[k].worth;
        AutoPlayer autoplayer;
        drag[k] = AutoplayerDrag(f, autoplayer);
        EXPECT_GT(puddle->asked, 0);
    }
    // Past the drag threshold, no more: nothing is worth a move.
    EXPECT_LT(std::fabs(drag[2]), 30);
    EXPECT_GT(drag[0], 100) << "toward it on the right";
    EXPECT_LT(drag[1], -100) << "toward it on the left";

    // Something to avoid straight ahead moves the finger off the middle.
    GameTestFixture f;
    f.Level();
    f.AddManager();
    f.Road();
    f.Player({0, 0.6f, 0})->forceSensitivity = 400;
    f.Start();
    f.Frames(2);
    Puddle* puddle = PlacePuddle(f, {0, 0, 15});
    puddle->worth = -25;
    AutoPlayer autoplayer;
    EXPECT_GT(std::fabs(AutoplayerDrag(f, autoplayer)), 100);
}

}  // namespace
