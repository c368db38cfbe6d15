#pragma once
// The player's ball: pushed along the road frame toward its target speed, steered by the
// player's drags, growing by merges, shrinking on traps, reacting to walls and the goal.
#include <memory>
#include <string>
#include <vector>

#include "game/Ball.h"
#include "platform/core/GameObject.h"
#include "platform/tween/TweenHandle.h"

namespace platform {
class ConstantForce;
class ParticleSystem;
}  // namespace platform

namespace tumblix {

class Goal;
class InfinityLevelManager;
class InputHandlerRect;
class Numbes;

class PlayerObj : public platform::ComponentT<PlayerObj, Ball> {
public:
    static constexpr const char* kTypeName = "PlayerObj";
    static constexpr const char* SeNameWater = "ForNative/footstep_water_splash_med_wading_07";
    static constexpr const char* SeNameDamage = "ForNative/ui_menu_popup_03";
    static constexpr const char* SeNameGoal = "ForNative/car_goal";
    static constexpr const char* SeNameHitWall = "ForNative/Glass_broken_soft_6";

    float forceSensitivity = 1;
    float xDrag = 40;
    float zDrag = 20;
    float yDrag = 10;
    float _speed = 0.1f;
    platform::ParticleSystem* _getParticle = nullptr;
    platform::ParticleSystem* _goalParticle = nullptr;
    // Number-ball prefabs by log number 1, 2, 3, ...; each named by its number.
    std::vector<std::string> _ballsPref;
    platform::RigidBody* _rigidBody = nullptr;
    platform::ConstantForce* _constantForce = nullptr;
    Numbes* _bigNumber = nullptr;

    bool Dead = false;
    bool Cleared = false;
    bool BeyondGoalLine = false;
    float DeadTimer = platform::kMissing;
    int logNumber = 1;
    // What ended the ball: the wall it could not break, the trap or the water it met.
    platform::ObjectHandle deathCause;

    int Number() const override;
    float Radius() const override;
    float TargetSpeed() const { return _speed; }
    platform::Vec3 ViewPosition() const;
    platform::RigidBody* GetRigidbody() const override { return _rigidBody; }
    bool IsPlayer() const override { return true; }
    platform::GameObject* currentBall() const { return _currentBall; }
    const std::vector<platform::GameObject*>& balls() const { return _balls; }
    float averageSpeed() const { return _averageSpeed; }

    void ManualStart(platform::GameObject* divisionParent, Goal* goal);
    void SetLevelManager(InfinityLevelManager* levelManager);
    void ApplyMassSettings(int version) override;
    void ManualFixedUpdate(float deltaTime, InputHandlerRect* input, platform::Vec3 roadCenter,
                           platform::Vec3 roadX, platform::Vec3 roadY, platform::Vec3 roadZ);
    float GetSpeedMultiplier() const;
    float GetXOnRoad(platform::Vec3 roadCenter, platform::Vec3 roadX) const;
    void GoUnderWater();
    void Die();
    void SetSpeedZeroForDebug() { _speed = 0; }
    const std::string& speedPatern() const { return _speedPatern; }
    void SetSpeedPatern(std::string pattern) { _speedPatern = std::move(pattern); }

    void OnMerge(Ball* other) override;
    void OnDamage(platform::Collider* other) override;
    void OnCollisionStayBar() override;
    void OnCollideGoalHole(GoalHole* goalHole) override;
    void OnTriggerEnter(platform::Collider* other) override;

    // What the obstacles the ball meets make of it.
    // Into the sea or a catch volume: the run ends, or past the goal line the level is won.
    void FallIn(platform::GameObject* cause);
    // Against something it cannot pass (a wall too strong for it).
    void Crash(platform::GameObject* cause);
    void OnGoalLine();
    // Into the volume of the goal hole for `index`: the right one clears the level.
    void EnterGoalSlot(int index, platform::Collider& volume);
    // Past an endless piece's end line, which fires once.
    void ReachEndLine(platform::Collider& volume);

    void NotifyNumberToGoal();
    void EnabledGoalOfOver2048();

    void TryPlayBaseSound19(float deltaTime, float xOnRoad);
    void TryPlayBaseSound18(float deltaTime, float xOnRoad);
    static void PreloadSounds();
    // The development key M: merge with a fresh copy of the big number ball.
    void ProcessDebugKey();

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
    int UpdateOrder() const override { return 0; }
    void Update() override { ProcessDebugKey(); }

private:
    // The visual for the current log number: a prepared one, or the big number past them.
    platform::GameObject* VisualForLogNumber();
    platform::GameObject* CopyOfBigNumber();

    platform::GameObject* _currentBall = nullptr;
    std::vector<platform::GameObject*> _balls;
    std::vector<std::shared_ptr<platform::GameObject>> _ballsPrefTemplates;
    platform::TweenHandle _scaleTween;
    platform::GameObject* _divisionParent = nullptr;
    Goal* _goal = nullptr;
    InfinityLevelManager* _levelManager = nullptr;
    int _lastCollidedGoalHole = 0;
    bool _onWater = false;
    float _averageSpeed = 0;
    float _time = 0;
    bool _toMinor = false;
    std::string _speedPatern;
};

}  // namespace tumblix
