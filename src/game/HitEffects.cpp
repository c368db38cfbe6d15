/*
 * Turns ball events into short visual effects: particle bursts, a pop of the number, a fading
 * screen tint and camera shake. NewLook and Death read their colour from the player's current
 * ball, so they depend on which look is in place when they are called. Pops and fades run as
 * tweens that outlive the call and use an object handle or a serial number to notice that they are
 * no longer wanted. The tint lives in _flash: tweens lower its alpha, and an overlay collector
 * reads it to add a quad over the screen.
 */
#include "game/HitEffects.h"

#include <vector>

#include "game/PlayerObj.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"

namespace tumblix {

using platform::Color;
using platform::GameObject;

namespace {

const Color kWhite{1, 1, 1, 1};
const Color kWallFlash{1, 0.97f, 0.85f, 1};
const Color kHurtFlash{1, 0.15f, 0.1f, 1};
const Color kSplash{0.75f, 0.9f, 1, 0.9f};

// Prefers the object's own enabled renderer, then the first enabled one among its children, then
// one that is disabled, so a look hidden at the moment can still give a colour. Null means no
// object or no renderer.
platform::MeshRenderer* RendererIn(GameObject* g) {
    if (!g) return nullptr;
    if (auto* r = g->GetComponent<platform::MeshRenderer>(); r && r->enabled()) return r;
    for (auto* r : g->GetComponentsInChildren<platform::MeshRenderer>(true))
        if (r->enabled()) return r;
    return g->GetComponentInChildren<platform::MeshRenderer>(true);
}

// Out fast to the peak, then settle back: t from 0 to 1.
float PopCurve(float t) {
    // The scale starts at 0.75, reaches 1.35 at t = 0.3 and ends at exactly 1. Halfway up (t =
    // 0.15) the ease-out gives 0.75 + 0.6 * 0.75 = 1.2; halfway down (t = 0.65) the smooth step
    // gives 1.175.
    constexpr float kRise = 0.3f;
    if (t < kRise) {
        float u = t / kRise;
        return platform::Lerp(0.75f, HitEffects::kPopPeak, 1 - (1 - u) * (1 - u));
    }
    float u = (t - kRise) / (1 - kRise);
    return platform::Lerp(HitEffects::kPopPeak, 1, u * u * (3 - 2 * u));
}

}  // namespace

HitEffects& HitEffects::Shared() {
    static HitEffects effects;
    return effects;
}

void HitEffects::Clear() {
    _shake.Stop();
    // A fade still running holds the old serial, so its later steps are ignored. Without this its
    // next step would write an alpha back over the 0 set below.
    ++_flashSerial;
    SetFlashAlpha(0);
}

Color HitEffects::LookColour(GameObject* visual) {
    platform::MeshRenderer* r = RendererIn(visual);
    if (!r || !r->material()) return kWhite;
    Color c = r->material()->tint();
    // Full alpha, so that a translucent material does not make the burst faint.
    c.w = 1;
    return c;
}

void HitEffects::SoftBurstLook(platform::ParticleSystem& system) {
    system.soft = true;
    // Every burst is emitted here, in its own colour; the system's own burst stays empty.
    system.burstCount = 0;
    system.startLifetime = 0.65f;
    system.startSize = 0.42f;
    system.sizeOverLife = 0.35f;
    system.drag = 2.2f;
    system.fadeStart = 0.35f;
    system.gravityModifier = 0.8f;
    system.coneAngle = 80;
    system.maxParticles = 400;
}

// Sets the look and emits nothing; the particles come from NewLook, in the new ball's colour.
void HitEffects::Merge(PlayerObj& player) {
    if (platform::ParticleSystem* system = player._getParticle) SoftBurstLook(*system);
}

// The current ball must already be the new one, since both the burst's colour and the number to
// pop are taken from it.
void HitEffects::NewLook(PlayerObj& player) {
    GameObject* visual = player.currentBall();
    if (platform::ParticleSystem* system = player._getParticle) {
        SoftBurstLook(*system);
        Color c = LookColour(visual);
        // Each channel moves 45% of the way to white: 0.2 becomes 0.56.
        Color light = platform::Lerp(c, kWhite, 0.45f);
        system->startColor = c;
        system->startColor2 = light;
        system->EmitBurst(kMergeParticles, c, light, 11);
    }
    PopNumber(visual);
}

void HitEffects::PopNumber(GameObject* visual) {
    if (!visual) return;
    // Only what shows the number: the ball's own object carries its collider.
    std::vector<GameObject*> shown;
    for (auto* t : visual->GetComponentsInChildren<platform::TextMesh>(true))
        if (t->gameObject() != visual) shown.push_back(t->gameObject());
    for (auto* s : visual->GetComponentsInChildren<platform::SpriteRenderer>(true))
        if (s->gameObject() != visual) shown.push_back(s->gameObject());
    for (GameObject* g : shown) {
        // The earlier tween on this object has to end before the scale is read; a scale caught in
        // the middle of a pop would become the new resting size.
        platform::Tweens::Kill(g, true);
        platform::Vec3 base = g->transform().localScale();
        // The object may be destroyed during the pop, so the tween looks it up through a handle at
        // each step.
        platform::ObjectHandle h(g);
        platform::Tweens::Value(
            0, 1, kPopSeconds,
            [h, base](float t) {
                if (GameObject* o = h.Get()) o->transform().SetLocalScale(base * PopCurve(t));
            },
            g);
    }
}

void HitEffects::WallBurst() {
    Flash(platform::Color{kWallFlash.x, kWallFlash.y, kWallFlash.z, kWallFlashAlpha},
          kWallFlashSeconds);
    _shake.Kick(CameraShake::kMaxAmplitude);
}

void HitEffects::TrapHit() {
    Flash({kHurtFlash.x, kHurtFlash.y, kHurtFlash.z, kTrapFlashAlpha}, kTrapFlashSeconds);
    _shake.Kick(CameraShake::kMaxAmplitude * 0.8f);
}

void HitEffects::Death(PlayerObj& player, bool hitSomething) {
    // A dead ball can still fall into the sea during its wait: one death, one fade.
    if (_lastDeath.Get() == player.gameObject()) return;
    // Remembered per player object, so a different player's death still gets its effects.
    _lastDeath = platform::ObjectHandle(player.gameObject());
    Color c = LookColour(player.currentBall());
    if (platform::ParticleSystem* system = player._getParticle) {
        SoftBurstLook(*system);
        if (hitSomething)
            system->EmitBurst(kDeathParticles, c, kWhite, 12);
        else
            system->EmitBurst(kDeathParticles, kSplash, platform::Lerp(c, kWhite, 0.6f), 10);
    }
    // A death without a hit keeps its pale burst but gets no flash or shake. With a hit, the
    // flash's 0.4 is above the trap's 0.35 and the wall's 0.3, so it takes over from either.
    if (hitSomething) {
        Flash({kHurtFlash.x, kHurtFlash.y, kHurtFlash.z, kDeathFlashAlpha}, kDeathFlashSeconds);
        _shake.Kick(CameraShake::kMaxAmplitude);
    }
    // The ball fades while the death wait runs: its own copies of the shared materials.
    GameObject* visual = player.currentBall();
    if (!visual) return;
    std::vector<std::shared_ptr<platform::Material>> faded;
    for (auto* r : visual->GetComponentsInChildren<platform::MeshRenderer>(true)) {
        if (!r->material()) continue;
        auto copy = std::make_shared<platform::Material>(*r->material());
        copy->transparent = true;
        r->SetMaterial(copy);
        faded.push_back(copy);
    }
    std::vector<platform::TextMesh*> texts = visual->GetComponentsInChildren<platform::TextMesh>(true);
    // The texts' starting alphas are kept because the fade multiplies them: a text at 0.5 ends at
    // 0.5 * 0.2 = 0.1. The material copies take the tween's value directly.
    std::vector<float> textAlpha;
    for (auto* t : texts) textAlpha.push_back(t->color.w);
    platform::ObjectHandle h(visual);
    platform::Tweens::Value(
        1, kDeadAlpha, kDeadFadeSeconds,
        [h, faded, texts, textAlpha](float a) {
            // The text pointers are raw, so they must not be touched once the ball look is gone.
            if (!h) return;
            for (auto& m : faded) {
                Color col = m->color();
                col.w = a;
                m->SetColor(col);
            }
            for (size_t i = 0; i < texts.size(); ++i) texts[i]->color.w = textAlpha[i] * a;
        },
        visual)
        .SetEase(platform::Ease::OutQuad);
}

void HitEffects::Confetti(platform::ParticleSystem* system) {
    if (!system) return;
    system->soft = true;
    // Here the system's own burst does the emitting, so the count has to be set before Play,
    // unlike the ball bursts, which set it to 0 and call EmitBurst.
    system->burstCount = kConfettiParticles;
    system->maxParticles = kConfettiParticles * 2;
    system->startLifetime = 1.7f;
    // Small enough that each blob reads as a round dot, even near the camera.
    system->startSize = 0.28f;
    system->sizeOverLife = 0.6f;
    system->startSpeed = 17;
    system->drag = 1.4f;
    system->gravityModifier = 0.45f;
    system->fadeStart = 0.45f;
    system->coneAngle = 55;
    system->startRadius = 0.5f;
    system->Play();
}

void HitEffects::SetFlashAlpha(float alpha) { _flash.w = alpha; }

// A wall flash (0.3) that arrives while a trap flash still shows at 0.32 is dropped; once that has
// faded to 0.3 or less, the wall flash replaces it.
void HitEffects::Flash(Color colour, float seconds) {
    // A flash as strong as or stronger than the one showing takes over.
    if (_flash.w > colour.w) return;
    // The tint is one quad after the canvases' own: no scene object, so nothing the play
    // counts or finds changes. A canvas waking up puts the plain collector back, which only
    // cuts a flash short; the next one installs this again.
    platform::Renderer::SetOverlayCollector(
        [](platform::Scene& scene, std::vector<platform::Renderer::ScreenQuad>& out) {
            platform::Canvas::CollectOverlay(scene, out);
            Color c = HitEffects::Shared().flash();
            if (c.w <= 0) return;
            float w = float(platform::Screen::width()), h = float(platform::Screen::height());
            platform::Renderer::ScreenQuad q;
            q.corners[0] = {0, 0};
            q.corners[1] = {w, 0};
            q.corners[2] = {w, h};
            q.corners[3] = {0, h};
            q.color = c;
            out.push_back(q);
        });
    float peak = colour.w;
    _flash = colour;
    SetFlashAlpha(peak);
    // Each accepted flash takes a new serial. The fade of the flash it replaced then fails the
    // test in its callback, so two fades cannot write the alpha in turn.
    int serial = ++_flashSerial;
    platform::Tweens::Value(peak, 0, seconds, [this, serial](float a) {
        if (serial == _flashSerial) SetFlashAlpha(a);
    }).SetEase(platform::Ease::OutQuad);
}

}  // namespace tumblix
