#pragma once
// The Bullet world of the current run context (platform/run/RunContext.h); without one,
// the process's own. Components register in OnEnable and leave in OnDisable; Step
// advances everything by one fixed step and then sends the contact and trigger
// callbacks, ordered by when the colliders joined the world.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/physics/RaycastHit.h"

namespace platform {

class Collider;
class ConstantForce;
class RigidBody;
struct BodyEntry;
class PhysicsWorldImpl;

class PhysicsWorld {
public:
    static PhysicsWorld& Get();
    // The world Get gives; null gives back the process's own.
    static void Use(PhysicsWorld* world);

    // One per run context.
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(Vec3 g);
    Vec3 gravity() const;

    // Moves bodies of moved objects, one Bullet step of exactly dt, poses back to the
    // Transforms, then the callbacks. dt ≤ 0 or not finite does nothing.
    void Step(float dt);
    // Forgets every body, collider and contact (tests, scene loads).
    void Reset();

    // Closest non-trigger collider along dir within maxDistance.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);

    // Touching pairs now, triggers included (diagnostics and tests).
    int ContactPairCount() const;
    int BodyCount() const;
    int SleepingBodyCount() const;

    // Called by the components.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(RigidBody* rb);
    void RemoveBody(RigidBody* rb);
    void AddConstantForce(ConstantForce* cf);
    void RemoveConstantForce(ConstantForce* cf);
    RigidBody* AttachedBodyOf(const Collider* c) const;

    PhysicsWorldImpl& impl() { return *_impl; }

private:
    std::unique_ptr<PhysicsWorldImpl> _impl;
};

}  // namespace platform
