#include <gtest/gtest.h>

#include <cmath>

#include "GameTestFixture.h"
#include "game/HitEffects.h"
#include "game/RoadPartNumberWall.h"
#include "game/Trap.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "support/MathExpect.h"

using namespace gametest;

namespace {

// A level with the player on a road and its merge burst, effects cleared.
struct EffectsLevel {
    GameTestFixture f;
    PlayerObj* player = nullptr;
    ParticleSystem* burst = nullptr;

    explicit EffectsLevel(int gauge) {
        HitEffects::Shared().Clear();
        f.SetGauge(gauge);
        f.Level();
        f.AddManager();
        f.Road();
        player = f.Player({0, 0.6f, 0});
        burst = f.scene.CreateObject("GetParticle", player->gameObject())
                    ->AddComponent<ParticleSystem>();
        player->_getParticle = burst;
    }
    ~EffectsLevel() { HitEffects::Shared().Clear(); }
};

Color RendererColour(GameObject* g) {
    auto* r = g->GetComponent<MeshRenderer>();
    return r && r->material() ? r->material()->tint() : Color{};
}

TEST(HitEffects, MergeBurstsInTheColourOfTheNewNumberAndPopsItsNumber) {
    EffectsLevel e(2);  // the player starts at 8
    e.f.Ball(8, {0, 0.6f, 2});
    e.f.Start();
    const Color eight = RendererColour(e.player->currentBall());
    e.player->_speed = 6;
    ASSERT_TRUE(RunUntil(e.f, [&] { return e.player->logNumber == 4; }));
    // The burst waits for the new look, so it cannot show the old colour.
    EXPECT_EQ(e.burst->particleCount(), 0);

    GameObject* sixteen = nullptr;
    for (GameObject* b : e.player->balls())
        if (b->name == "16") sixteen = b;
    ASSERT_NE(sixteen, nullptr);
    const Vec3 restScale = sixteen->transform().localScale();
    ASSERT_TRUE(RunUntil(e.f, [&] { return e.player->currentBall() == sixteen; }, 20));
    const Color expected = RendererColour(sixteen);
    ASSERT_GT(std::fabs(expected.x - eight.x) + std::fabs(expected.y - eight.y) +
                  std::fabs(expected.z - eight.z),
              0.05f)
        << "the fixture's 8 and 16 must differ in colour";

    const auto& living = e.burst->living();
    ASSERT_EQ(living.size(), size_t(HitEffects::kMergeParticles));
    // Every particle lies between the new number's colour and a lighter tint of it.
    const Color light = Lerp(expected, Color{1, 1, 1, 1}, 0.45f);
    for (const auto& p : living)
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(p.color[k], expected[k] - 1e-4f) << k;
            EXPECT_LE(p.color[k], light[k] + 1e-4f) << k;
        }
    // Soft particles are drawn as blobs of several quads, not as squares.
    EXPECT_TRUE(e.burst->soft);
    e.burst->StepFrame(1, 0.02f);
    EXPECT_EQ(e.burst->particles().size(),
              e.burst->living().size() * ParticleSystem::kQuadsPerSoftParticle);

    // The number of the new look pops past its size and settles back; the look's own
    // object, which carries the collider, keeps its scale.
    GameObject* number = sixteen->GetComponentInChildren<TextMesh>(true)->gameObject();
    float peak = 0;
    for (int i = 0; i < 20; ++i) {
        e.f.Frames(1);
        peak = std::max(peak, number->transform().localScale().x);
        EXPECT_VEC3_NEAR(sixteen->transform().localScale(), restScale, 1e-6f);
    }
    EXPECT_GT(peak, 1.2f);
    EXPECT_FLOAT_EQ(number->transform().localScale().x, 1.0f);
}

// Runs the shake on its own clock until it is over; false if it never ends.
bool ShakeSettles(CameraShake& shake) {
    for (int i = 0; i < 100; ++i) {
        if (!shake.active()) return shake.Offset() == Vec2{0, 0};
        shake.Step(0.01f);
    }
    return false;
}

TEST(HitEffects, WallBurstAndTrapHitFlashAndShakeBackToRest) {
    struct Case {
        const char* name;
        bool trap;
    };
    for (const Case& c : {Case{"wall burst", false}, Case{"trap hit", true}}) {
        EffectsLevel e(3);  // 16
        e.f.Start();
        if (c.trap) {
            e.player->OnDamage(nullptr);
            ASSERT_EQ(e.player->Number(), 8) << c.name;
        } else {
            GameObject* w = e.f.scene.CreateObject("Wall", e.f.level);
            auto* wall = w->AddComponent<RoadPartNumberWall>();
            auto* volume = w->AddComponent<BoxCollider>();
            volume->isTrigger = true;
            wall->_wallCollider = volume;
            wall->SetNumber(3);
            wall->OnPlayerEnter(*e.player, *volume);
            ASSERT_FALSE(e.player->Dead) << c.name;
        }
        HitEffects& fx = HitEffects::Shared();
        const Color flash = fx.flash();
        EXPECT_GT(flash.w, 0.2f) << c.name;
        // A hurt is red; a wall the ball beats flashes light.
        if (c.trap)
            EXPECT_LT(flash.y, 0.5f) << c.name;
        else
            EXPECT_GT(flash.y, 0.9f) << c.name;
        ASSERT_TRUE(fx.shake().active()) << c.name;
        fx.shake().Step(0.02f);
        Vec2 o = fx.shake().Offset();
        EXPECT_GT(std::fabs(o.x) + std::fabs(o.y), 0.0f) << c.name;
        EXPECT_LE(std::fabs(o.y), CameraShake::kMaxAmplitude) << c.name;
        EXPECT_TRUE(ShakeSettles(fx.shake())) << c.name;
        e.f.Frames(20);  // 0.4 s: the flash is gone
        EXPECT_EQ(fx.flash().w, 0.0f) << c.name;
    }
}

TEST(HitEffects, CrashedBallBurstsAndFadesWithoutTouchingTheSharedMaterial) {
    EffectsLevel e(2);
    e.f.Start();
    GameObject* look = e.player->currentBall();
    auto* renderer = look->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->material());
    const std::shared_ptr<Material> shared = renderer->material();
    const Color before = shared->tint();

    e.player->Crash(nullptr);
    EXPECT_TRUE(e.player->Dead);
    EXPECT_EQ(e.burst->particleCount(), HitEffects::kDeathParticles);
    EXPECT_GT(HitEffects::Shared().flash().w, 0.3f);
    EXPECT_TRUE(HitEffects::Shared().shake().active());
    // Falling into the sea during the wait is the same death: no second burst or fade.
    e.f.Frames(10);
    e.player->FallIn(nullptr);
    EXPECT_LE(e.burst->particleCount(), HitEffects::kDeathParticles);
    e.f.Frames(int(HitEffects::kDeadFadeSeconds / 0.02f) - 5);
    ASSERT_NE(renderer->material(), shared);
    EXPECT_TRUE(renderer->material()->transparent);
    EXPECT_NEAR(renderer->material()->tint().w, HitEffects::kDeadAlpha, 1e-4f);
    EXPECT_EQ(shared->tint(), before) << "other balls of the number keep their look";
    EXPECT_FALSE(shared->transparent);
}

TEST(HitEffects, ANewLevelClearsFlashAndShake) {
    EffectsLevel e(2);
    HitEffects::Shared().TrapHit();
    ASSERT_GT(HitEffects::Shared().flash().w, 0.0f);
    HitEffects::Shared().Clear();
    EXPECT_EQ(HitEffects::Shared().flash().w, 0.0f);
    EXPECT_FALSE(HitEffects::Shared().shake().active());
    e.f.Frames(3);  // the running fade must not bring the old flash back
    EXPECT_EQ(HitEffects::Shared().flash().w, 0.0f);
}

}  // namespace
