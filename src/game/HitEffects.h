#pragma once
// What the player sees when something happens to the ball: bursts, a pop of the new number,
// a brief screen flash, a camera shake, the fade of a dead ball and the goal's confetti.
// Only looks: nothing here touches physics, the play's random numbers, events or saves.
// One per process (like the hub); a new level clears it.
#include "game/CameraShake.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace platform {
class ParticleSystem;
}  // namespace platform

namespace tumblix {

class PlayerObj;

class HitEffects {
public:
    // Flash strengths (peak alpha of the screen tint) and lengths.
    static constexpr float kWallFlashAlpha = 0.3f, kWallFlashSeconds = 0.18f;
    static constexpr float kTrapFlashAlpha = 0.35f, kTrapFlashSeconds = 0.25f;
    static constexpr float kDeathFlashAlpha = 0.4f, kDeathFlashSeconds = 0.3f;
    static constexpr int kMergeParticles = 36;
    static constexpr int kDeathParticles = 44;
    static constexpr int kConfettiParticles = 260;
    // The number overshoots to this scale and settles back within kPopSeconds.
    static constexpr float kPopPeak = 1.35f, kPopSeconds = 0.28f;
    // A dead ball fades to this alpha over the first seconds of the death wait.
    static constexpr float kDeadAlpha = 0.2f, kDeadFadeSeconds = 1.2f;

    static HitEffects& Shared();

    // A new level or a reload: no flash, no shake.
    void Clear();

    // The player takes in a ball of its number: its burst gets the soft look (and no burst of
    // its own, which would show the old colour).
    void Merge(PlayerObj& player);
    // The new look shows: a burst in its colour, and its number pops.
    void NewLook(PlayerObj& player);
    // The number of a look pops: a short overshoot of what shows it, never of the ball's own
    // object, which carries its collider.
    void PopNumber(platform::GameObject* visual);
    // A wall the ball was strong enough for bursts.
    void WallBurst();
    // A trap's spikes halved the ball (or ended it at 2).
    void TrapHit();
    // The ball died and waits out the death: a burst, a red flash and shake when it hit
    // something, and the ball fades.
    void Death(PlayerObj& player, bool hitSomething);
    // The goal's confetti: many soft round particles that drift and fade.
    void Confetti(platform::ParticleSystem* system);

    // The colour a ball look's material shows (white when it has none).
    static platform::Color LookColour(platform::GameObject* visual);

    CameraShake& shake() { return _shake; }
    const CameraShake& shake() const { return _shake; }
    // The screen tint now (alpha 0 when none); headless runs keep it too.
    platform::Color flash() const { return _flash; }

private:
    void Flash(platform::Color colour, float seconds);
    void SetFlashAlpha(float alpha);
    static void SoftBurstLook(platform::ParticleSystem& system);

    CameraShake _shake;
    platform::Color _flash{1, 1, 1, 0};
    int _flashSerial = 0;
    platform::ObjectHandle _lastDeath;
};

}  // namespace tumblix
