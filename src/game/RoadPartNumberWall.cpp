/*
 * Lets a ball either shatter the wall or crash into it. A ball entering the volume is compared
 * with _logNumber through CanBreak, and Steer uses the same test, so the steering hints agree with
 * the real outcome. Breaking goes through Burst, which swaps the whole tile for loose pieces and
 * starts a coroutine that later hides the remains. UpdateMaterial tints one private material
 * shared by the tile and its pieces.
 */
#include "game/RoadPartNumberWall.h"

#include <algorithm>

#include "framework/IVibrator.h"
#include "game/BallSoundCue.h"
#include "game/CoreServices.h"
#include "game/GameRuleUtilities.h"
#include "game/HitEffects.h"
#include "game/PlayerObj.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/sequence/ManualCoroutine.h"
#include "platform/sequence/Sequences.h"

namespace tumblix {

void RoadPartNumberWall::Reflect(platform::FieldVisitor& v) {
    RoadPart::Reflect(v);
    v("_wallText", _wallText);
    v("_tile", _tile);
    v("_tileRigidbodies", _tileRigidbodies);
    v("_explosionRB", _explosionRB);
    v("_wallCollider", _wallCollider);
    v("_explosionForce", _explosionForce);
    v("_explosionFactorForSpeed", _explosionFactorForSpeed);
    v("_explosionRadius", _explosionRadius);
    v("_logNumber", _logNumber);
}

// The shown text is derived from the log number, while CanBreak compares the raw number. The same
// text is appended to the object's name, which OnPlayerEnter logs.
void RoadPartNumberWall::SetNumber(int logNumber) {
    _logNumber = logNumber;
    std::string text = GameRuleUtilities::LogNumberToString(logNumber);
    if (_wallText) _wallText->text = text;
    gameObject()->name += text;
}

// The clone is made once and later calls only retint it. Without a tile renderer that has a
// material nothing changes; with a null material the tile and pieces still get the copy, its
// colours left as they are.
void RoadPartNumberWall::UpdateMaterial(const std::shared_ptr<platform::Material>& material) {
    if (!_newMaterial) {
        auto* r = _tile ? _tile->GetComponent<platform::MeshRenderer>() : nullptr;
        if (!r || !r->material()) return;
        // The wall's own copy, so tinting it leaves the shared tile material alone.
        _newMaterial = r->material()->Clone();
        r->SetMaterial(_newMaterial);
    }
    for (platform::RigidBody* rb : _tileRigidbodies)
        if (rb)
            if (auto* r = rb->gameObject()->GetComponent<platform::MeshRenderer>())
                r->SetMaterial(_newMaterial);
    if (!material) return;
    platform::Color base = material->GetColor("_BaseColor");
    // Alpha is fixed at 0.85 whatever the source's alpha, so only the colour channels carry over.
    _newMaterial->SetColor("_BaseColor", {base.x, base.y, base.z, 0.85f});
    _newMaterial->SetColor("_EmissionColor", material->GetColor("_EmissionColor"));
}

void RoadPartNumberWall::Burst(float speed) {
    if (_tile) _tile->SetActive(false);
    for (platform::RigidBody* rb : _tileRigidbodies) {
        if (!rb) continue;
        rb->gameObject()->SetActive(true);
        // A kinematic body ignores forces, so each piece is released here to let physics move it.
        rb->SetKinematic(false);
    }
    // The force grows with speed: with the header's defaults a speed of 20 gives 100 + 10 * 20 =
    // 300.
    if (_explosionRB)
        _explosionRB->AddExplosionForce(ExplosionForceFor(speed),
                                        _explosionRB->position() + platform::Vec3{0, 0, 1},
                                        _explosionRadius);
    if (_wallText) _wallText->gameObject()->SetActive(false);
    if (_wallCollider) _wallCollider->SetEnabled(false);
    if (CoreServices::Instance)
        if (vantu::IVibrator* v = CoreServices::Instance->Vibrator()) v->VibrateStrong();
    BallSoundCue::ForClip("ForNative/Glass_explosion_1", -0.3f).Play();
    HitEffects::Shared().WallBurst();
    platform::Sequences::Start(HideByDelayAsync(3));
}

void RoadPartNumberWall::OnPlayerEnter(PlayerObj& player, platform::Collider& volume) {
    (void)volume;
    platform::Log::Info("Number Wall: " + gameObject()->name);
    if (CanBreak(player.logNumber)) {
        platform::RigidBody* rb = player.GetRigidbody();
        // Only the z part of the velocity counts; a player without a body bursts the wall at speed
        // 0, leaving just the base force.
        Burst(rb ? rb->velocity().z : 0.0f);
    } else {
        BallSoundCue::ForClip(PlayerObj::SeNameHitWall, 0).Play();
        player.Crash(gameObject());
    }
}

void RoadPartNumberWall::Steer(const PlayerObj& player, std::vector<Steering>& out) const {
    // Walls span their own width; a wall we cannot beat is to be avoided at all costs.
    float half = std::max(1.0f, transform().lossyScale().x * 0.5f);
    // The half width never drops below 1: an x scale of 6 gives 3, a scale of 1 gives 1 instead of
    // 0.5.
    out.push_back({transform().position(), half, CanBreak(player.logNumber) ? 0.5f : -40.0f,
                   Steering::Reading::WallNumber});
}

platform::CoSequence RoadPartNumberWall::HideByDelayAsync(float delay) {
    // Taken before the wait because this component goes away with its object; no member may be
    // touched afterwards until the handle has been checked.
    platform::ObjectHandle self(gameObject());
    co_yield platform::ManualCoroutine::Wait(delay);
    // The level may have been unloaded while waiting.
    if (!self) co_return;
    if (_tile && _tile->parent()) _tile->parent()->SetActive(false);
    _newMaterial.reset();
}

}  // namespace tumblix
