#pragma once
// Base of every rolling ball: the sea step, mass settings, mesh switch, the contacts it
// reports to what it touches, and the sound names of ball events. A ball is an obstacle to
// other balls: of two equal numbers one absorbs the other.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/Obstacle.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/MeshData.h"

namespace platform {
class Collider;
class RigidBody;
}  // namespace platform

namespace tumblix {

class GoalHole;
class RemoteConfig;

class Ball : public platform::Component, public Obstacle {
public:
    static constexpr float SeaLevel = -3.0f;
    static constexpr float DamageTimerMax = 0.1f;
    static const std::array<const char*, 10> mergeSoundPostfixes;

    bool VariableMassEnabled = false;
    float damageTimer = 0;

    virtual int Number() const = 0;
    virtual void OnMerge(Ball* other) = 0;
    virtual float Radius() const = 0;
    virtual void ManualStart();
    virtual void ApplyMassSettings(int version);
    virtual void OnDamage(platform::Collider* other) = 0;
    // A trap's touch: damage, at most once per DamageTimerMax.
    void TakeDamage(platform::Collider* trap);
    virtual void OnCollisionStayBar() {}
    virtual void OnCollideGoalHole(GoalHole* goalHole) { (void)goalHole; }
    virtual platform::RigidBody* GetRigidbody() const = 0;
    virtual bool IsPlayer() const { return false; }

    platform::Vec3 Position() const;
    void OnNumberChange(int newNumber);
    void ManualFixedUpdate(float deltaTime, float g, float waterDensityFactor);

    static void SwitchMesh(platform::GameObject* root);
    static void SetMesh28(platform::GameObject* root,
                          const std::shared_ptr<platform::MeshData>& mesh);
    static int Log2(int x);
    static int Log2(std::int64_t x);

    void OnCollisionEnter(const platform::Collision& c) override;
    void OnCollisionStay(const platform::Collision& c) override;
    void OnCollisionExit(const platform::Collision& c) override { (void)c; }
    void OnBallsCollide(Ball* other, platform::Vec3 relativeVelocity);
    void OnBallsMerge(Ball* other);

    // As an obstacle: another ball touching this one merges with it or bumps off it.
    void OnBallHit(Ball& ball, const platform::Collision& c) override;
    void Steer(const PlayerObj& player, std::vector<Steering>& out) const override;
    int SteerOrder() const override { return kSteerBalls; }

    // Sound names and notes.
    static std::string GetMergeSoundName(int currentNumber);
    static std::string GenerateMergeSoundName(int postfixIndex);
    static std::string GetCollideSoundName(int numberProduct);
    static std::string GetCollideSoundName(int myNumber, int otherNumber);
    static std::vector<std::string> EnumerateMergeSoundNames();
    static std::vector<std::string> EnumerateCollideSoundNames();
    static void GetMergeNotes(int& note0, int& note1, int number);
    static int GetCollisionNote(int number);
    void PlayMergeSound12(Ball* other, bool useNativeAudio);
    void PlayCollisionSound12(Ball* other, platform::Vec3 relativeVelocity, bool useNativeAudio);
    void PlayCollisionSound(Ball* other, platform::Vec3 relativeVelocity);

    void Reflect(platform::FieldVisitor& v) override;

    // The hub's settings, or the built-in defaults when no hub runs.
    static const RemoteConfig& Config();
    static float WorldGravityY();
};

}  // namespace tumblix
