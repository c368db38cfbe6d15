/*
 * Runs what happens to a ball as it rolls: lift and drag in the sea, trap damage and contacts. A
 * collision is passed to the obstacle that was touched; when that is another ball, OnBallHit lets
 * one of the pair act, and OnBallsCollide then merges equal numbers or plays a bump sound. The
 * sound functions turn numbers into asset names by powers of two. Number, radius, rigid body and
 * the effects of merging and damage come from the derived class.
 */
#include "game/Ball.h"

#include <algorithm>
#include <cmath>

#include "game/BallMath.h"
#include "game/BallSoundCue.h"
#include "game/CoreServices.h"
#include "game/Features.h"
#include "game/Main.h"
#include "game/PlayerObj.h"
#include "game/RemoteConfig.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"

namespace tumblix {

using platform::Vec3;

// Indexed by log2 of the number minus 1: 2 takes "_m5", 64 the bare name and 1024 "_p4".
const std::array<const char*, 10> Ball::mergeSoundPostfixes = {"_m5", "_m4", "_m3", "_m2", "_m1",
                                                               "",    "_p1", "_p2", "_p3", "_p4"};

const RemoteConfig& Ball::Config() {
    if (CoreServices::Instance && CoreServices::Instance->RemoteConfig())
        return *CoreServices::Instance->RemoteConfig();
    // Built only without a hub (a ball tested alone): building it logs a settings dump
    // that would read as the game's own.
    static const RemoteConfig defaults(nullptr);
    return defaults;
}

float Ball::WorldGravityY() { return platform::PhysicsWorld::Get().gravity().y; }

int Ball::Log2(int x) { return BallMath::Log2(x); }
int Ball::Log2(std::int64_t x) { return BallMath::Log2(x); }

void Ball::Reflect(platform::FieldVisitor& v) { v("VariableMassEnabled", VariableMassEnabled); }

Vec3 Ball::Position() const {
    if (platform::RigidBody* rb = GetRigidbody()) return rb->position();
    return const_cast<Ball*>(this)->transform().position();
}

void Ball::ManualStart() {
    if (!Main::infinityMode) SwitchMesh(gameObject());
    OnNumberChange(Number());
}

void Ball::ApplyMassSettings(int version) {
    // Only version 12 turns variable mass on, and the mass is then set at once instead of waiting
    // for the next number change.
    if (version != 12) return;
    VariableMassEnabled = true;
    OnNumberChange(Number());
}

// The mass comes from Number(), not from the argument, so the new number must already be stored
// when this is called.
void Ball::OnNumberChange(int newNumber) {
    (void)newNumber;
    platform::RigidBody* rb = GetRigidbody();
    if (VariableMassEnabled && rb) rb->mass = static_cast<float>(Number());
}

void Ball::ManualFixedUpdate(float deltaTime, float g, float waterDensityFactor) {
    float r = Radius();
    Vec3 p = Position();
    platform::RigidBody* rb = GetRigidbody();
    if (p.y - r < SeaLevel && rb) {
        // h is the depth of the ball below SeaLevel, at most its diameter; c is the squared radius
        // of the waterline circle, and the volume is that of the spherical cap under water. With r
        // = 1 and the centre at -3, h = 1 and c = 1, giving 2.09, half the ball.
        float h = std::min(r - p.y - 3.0f, 2 * r);
        float c = h * (2 * r - h);
        float volume = platform::kPi * h * (h * h + 3 * c) / 6.0f;
        // g must be negative and not zero. At -9.81 k is 1 and the lift is 1000 *
        // waterDensityFactor * volume * 9.81 upward. Because k is cubed, doubling g leaves a
        // quarter of the lift.
        float k = -9.81f / g;
        float buoyancy = k * k * k * (-1000.0f * waterDensityFactor) * volume * g;
        float m = rb->mass;
        Vec3 v = rb->velocity();
        // The drag is scaled by mass, so heavy and light balls lose speed at the same rate.
        rb->AddForce({-10 * m * v.x, buoyancy - 10 * m * v.y, -10 * m * v.z},
                     platform::ForceMode::Force);
    }
    damageTimer -= deltaTime;
}

// Hides the root's own mesh and the sprites of its direct children, and shows direct children
// whose names start with "Ball". A child that has a sprite only loses the sprite, whatever its
// name.
void Ball::SwitchMesh(platform::GameObject* root) {
    if (!root || !Features::UsesBallMeshes(Config().BallMeshVersion())) return;
    if (auto* r = root->GetComponent<platform::MeshRenderer>()) r->SetEnabled(false);
    for (auto& child : root->children()) {
        if (auto* s = child->GetComponent<platform::SpriteRenderer>())
            s->SetEnabled(false);
        else if (child->name.rfind("Ball", 0) == 0)
            child->SetActive(true);
    }
}

void Ball::SetMesh28(platform::GameObject* root, const std::shared_ptr<platform::MeshData>& mesh) {
    if (!root) return;
    for (auto& child : root->children()) {
        // The mesh belongs on the grandchild, so a "Ball" child counts only when it has exactly
        // one child of its own.
        if (child->name.rfind("Ball", 0) != 0 || child->childCount() != 1) continue;
        if (auto* f = child->child(0)->GetComponent<platform::MeshFilter>()) f->SetMesh(mesh);
    }
}

void Ball::OnCollisionEnter(const platform::Collision& c) {
    if (!c.gameObject) return;
    if (Obstacle* o = Obstacle::Of(c)) o->OnBallHit(*this, c);
}

void Ball::OnCollisionStay(const platform::Collision& c) {
    if (Obstacle* o = Obstacle::Of(c)) o->OnBallStay(*this, c);
}

void Ball::TakeDamage(platform::Collider* trap) {
    // ManualFixedUpdate counts the timer down past zero. The test includes zero, so a new ball,
    // whose timer starts at 0, takes no damage before its first step.
    if (damageTimer >= 0) return;
    damageTimer = DamageTimerMax;
    OnDamage(trap);
}

// With ids 4 and 9, the report from 4 reaches 9 and passes, so 4 runs OnBallsCollide; the report
// from 9 reaches 4 and stops. Without this test one contact would be handled twice.
void Ball::OnBallHit(Ball& ball, const platform::Collision& c) {
    // Both balls hear of the contact; the one made first handles it.
    if (&ball == this || ball.gameObject()->id() >= gameObject()->id()) return;
    ball.OnBallsCollide(this, c.relativeVelocity);
}

void Ball::Steer(const PlayerObj& player, std::vector<Steering>& out) const {
    if (IsPlayer()) return;
    const int playerNumber = player.Number();
    // For a player at 8, another 8 scores 3, a 16 scores 0.8 and the rest score -0.4.
    float value = Number() == playerNumber ? 3.0f : -0.4f;
    // A ball that will match after one merge is worth a detour too.
    // In 64 bits: the endless ball reaches 2^30 and more.
    if (Number() == static_cast<std::int64_t>(playerNumber) * 2) value = 0.8f;
    out.push_back({Position(), std::max(0.3f, Radius()), value, Steering::Reading::BallNumber});
}

void Ball::OnBallsCollide(Ball* other, Vec3 relativeVelocity) {
    if (Number() == other->Number())
        OnBallsMerge(other);
    else
        PlayCollisionSound(other, relativeVelocity);
}

void Ball::OnBallsMerge(Ball* other) {
    const RemoteConfig& cfg = Config();
    // Played before OnMerge, since the cue is chosen from this ball's number and the merge may
    // change it.
    BallSoundCue::Merge(cfg.SeVersion(), Number(), IsPlayer() || other->IsPlayer(),
                        cfg.NativeAudioEnabled())
        .Play();
    OnMerge(other);
}

std::string Ball::GenerateMergeSoundName(int postfixIndex) {
    // Clamping makes numbers past 1024 share the last name: 2048 gives index 10, which becomes 9.
    int i = std::clamp(postfixIndex, 0, 9);
    return std::string("ForNative/Pop (6)") + mergeSoundPostfixes[i];
}

std::string Ball::GetMergeSoundName(int currentNumber) {
    return GenerateMergeSoundName(Log2(currentNumber) - 1);
}

std::string Ball::GetCollideSoundName(int p) {
    const std::string base = "ForNative/Pop (4)";
    if (p < 5) return base + "_p10";
    int k = 0;
    // k counts the doublings of 4 needed to reach p, rounding up: 5 to 8 give 1 and "_p9", 64
    // gives 4 and "_p6", 4096 gives 10 and the bare name, 8192 gives "_m1". v is 64 bits wide so
    // that doubling it cannot overflow when p is near the int limit.
    for (std::int64_t v = 4; v < p; v <<= 1) ++k;
    if (k <= 9) return base + "_p" + std::to_string(10 - k);
    if (k == 10) return base;
    if (k <= 19) return base + "_m" + std::to_string(k - 10);
    return base + "_m10";
}

std::string Ball::GetCollideSoundName(int myNumber, int otherNumber) {
    // Unsigned multiplication wraps on overflow, where signed overflow would be undefined
    // behaviour.
    auto product = static_cast<std::uint32_t>(myNumber) * static_cast<std::uint32_t>(otherNumber);
    return GetCollideSoundName(static_cast<int>(product));
}

std::vector<std::string> Ball::EnumerateMergeSoundNames() {
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i) out.push_back(GenerateMergeSoundName(i));
    return out;
}

std::vector<std::string> Ball::EnumerateCollideSoundNames() {
    std::vector<std::string> out;
    // Each power of two from 4 to 2^21 yields a different name, running from "_p10" to "_m9".
    for (int e = 2; e <= 21; ++e) out.push_back(GetCollideSoundName(1 << e));
    return out;
}

void Ball::GetMergeNotes(int& note0, int& note1, int number) {
    static constexpr int kNote0[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    static constexpr int kNote1[] = {64, 67, 67, 69, 72, 72, 74, 76, 79, 84};
    note0 = note1 = 0;
    // The range check keeps the index inside the ten entries: 2 reads entry 0 (60 and 64), 1024
    // reads entry 9 (76 and 84). Other numbers leave both notes at 0.
    if (number < 2 || number >= 2048) return;
    int i = Log2(number) - 1;
    note0 = kNote0[i];
    note1 = kNote1[i];
}

int Ball::GetCollisionNote(int number) {
    static constexpr int kNotes[] = {67, 69, 71, 72, 74, 76, 78, 79, 81, 86};
    if (number < 2) return 7;
    int i = Log2(number) - 1;
    // 2048 would give index 10, past the table, so it gets the fallback 7.
    return i >= 0 && i <= 9 ? kNotes[i] : 7;
}

// Plays the cue without merging, with version 12 fixed and the audio choice left to the caller,
// where OnBallsMerge takes both from Config().
void Ball::PlayMergeSound12(Ball* other, bool useNativeAudio) {
    BallSoundCue::Merge(12, Number(), IsPlayer() || other->IsPlayer(), useNativeAudio).Play();
}

void Ball::PlayCollisionSound12(Ball* other, Vec3 relativeVelocity, bool useNativeAudio) {
    BallSoundCue::Collision(12, Number(), other->Number(), platform::Length(relativeVelocity),
                            IsPlayer() || other->IsPlayer(), useNativeAudio)
        .Play();
}

void Ball::PlayCollisionSound(Ball* other, Vec3 relativeVelocity) {
    const RemoteConfig& cfg = Config();
    BallSoundCue::Collision(cfg.SeVersion(), Number(), other->Number(),
                            platform::Length(relativeVelocity), IsPlayer() || other->IsPlayer(),
                            cfg.NativeAudioEnabled())
        .Play();
}

}  // namespace tumblix
