#pragma once
// A Bullet rigid body driven by its object's Transform: game code that moves the object
// teleports the body; after each step the body's pose is written back.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/ForceMode.h"

namespace platform {

struct BodyEntry;

class RigidBody : public ComponentT<RigidBody> {
public:
    static constexpr const char* kTypeName = "RigidBody";

    // Tuning; read again before every step and every force.
    float mass = 1;
    float drag = 0;  // linear damping, per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    float maxAngularVelocity = 7;
    // The player's ball: never put to sleep.
    bool neverSleep = false;

    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    bool isKinematic() const { return _kinematic; }
    void SetKinematic(bool kinematic);

    Vec3 velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);
    // World position and rotation of the body (its object's origin).
    Vec3 position() const;
    Quat rotation() const;

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // Pushes away from centre with force × (1 − distance / radius), nothing beyond the
    // radius; a radius of zero pushes with the full force at any distance.
    void AddExplosionForce(float force, Vec3 centre, float radius);
    // Kinematic bodies move there over the next step (pushing what they meet); dynamic
    // bodies are placed there before it.
    void MovePosition(Vec3 p);
    void MoveRotation(Quat q);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class PhysicsWorldImpl;
    bool _kinematic = false;
    // Kept while the body is not in the world, applied when it joins.
    Vec3 _velocity, _angularVelocity;
    BodyEntry* _entry = nullptr;
};

}  // namespace platform
