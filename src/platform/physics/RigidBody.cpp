/*
 * Passes motion commands from game code to a Bullet body and reads its state back. _entry is the
 * link to that body: while it is null, velocities stay in the component, moves go straight to the
 * Transform, and forces and torques are dropped. With an entry, velocity, force and torque calls
 * have the world reapply the tuning first, so a mass changed a moment ago already counts, and then
 * act only on dynamic bodies. MovePosition and MoveRotation just leave a target in the entry for
 * the world to carry out.
 */
#include "platform/physics/RigidBody.h"

#include <cmath>

#include "PhysicsWorldImpl.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {
PhysicsWorldImpl& World() { return PhysicsWorld::Get().impl(); }

// Callers return on false before touching any state, because a single NaN given to Bullet would
// spread through the body's velocity into its pose.
bool Finite(const RigidBody& rb, Vec3 v, const char* what) {
    if (IsFinite(v)) return true;
    Log::Error(std::string("RigidBody.") + what + " on " + rb.gameObject()->name +
               ": the value is not a number; ignored");
    return false;
}
}  // namespace

// Reads the velocities through the accessors, so a source that is in the world hands over its
// body's current motion, not the last value set. _entry stays null: the copy has no body until it
// joins the world itself.
RigidBody::RigidBody(const RigidBody& o)
    : ComponentT<RigidBody>(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      maxAngularVelocity(o.maxAngularVelocity),
      neverSleep(o.neverSleep),
      _kinematic(o._kinematic),
      _velocity(o.velocity()),
      _angularVelocity(o.angularVelocity()) {}

RigidBody::~RigidBody() {
    if (_entry) World().RemoveBody(this);
}

void RigidBody::Reflect(FieldVisitor& v) {
    v("mass", mass);
    v("drag", drag);
    v("angularDrag", angularDrag);
    v("useGravity", useGravity);
    v("isKinematic", _kinematic);
    v("maxAngularVelocity", maxAngularVelocity);
    v("neverSleep", neverSleep);
}

void RigidBody::OnEnable() { PhysicsWorld::Get().AddBody(this); }
void RigidBody::OnDisable() { PhysicsWorld::Get().RemoveBody(this); }
void RigidBody::OnDestroy() { PhysicsWorld::Get().RemoveBody(this); }

void RigidBody::SetKinematic(bool kinematic) {
    _kinematic = kinematic;
    if (_entry) World().ApplyBodyProps(*_entry);
}

Vec3 RigidBody::velocity() const {
    return _entry ? FromBt(_entry->body->getLinearVelocity()) : _velocity;
}

void RigidBody::SetVelocity(Vec3 v) {
    if (!Finite(*this, v, "SetVelocity")) return;
    _velocity = v;
    if (!_entry) return;
    World().ApplyBodyProps(*_entry);
    if (_entry->kind != BodyEntry::Kind::Dynamic) return;
    _entry->body->setLinearVelocity(ToBt(v));
    // Setting zero does not wake the body, so code that keeps stopping a resting body lets it
    // sleep on.
    if (SqrLength(v) > 0) _entry->body->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
    return _entry ? FromBt(_entry->body->getAngularVelocity()) : _angularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 w) {
    if (!Finite(*this, w, "SetAngularVelocity")) return;
    _angularVelocity = w;
    if (!_entry) return;
    World().ApplyBodyProps(*_entry);
    if (_entry->kind != BodyEntry::Kind::Dynamic) return;
    _entry->body->setAngularVelocity(ToBt(w));
    if (SqrLength(w) > 0) _entry->body->activate(true);
}

Vec3 RigidBody::position() const {
    // A move of the object that the world has not seen yet wins.
    if (_entry && transform().changeCount() == _entry->seenChange)
        return FromBt(_entry->body->getWorldTransform().getOrigin());
    return transform().position();
}

Quat RigidBody::rotation() const {
    if (_entry && transform().changeCount() == _entry->seenChange)
        return FromBt(_entry->body->getWorldTransform().getRotation());
    return transform().rotation();
}

void RigidBody::AddForce(Vec3 f, ForceMode mode) {
    if (!Finite(*this, f, "AddForce") || !_entry) return;
    World().ApplyBodyProps(*_entry);
    if (_entry->kind != BodyEntry::Kind::Dynamic || SqrLength(f) == 0) return;
    btRigidBody& b = *_entry->body;
    // Force and Acceleration add up until the step, while the other two change the velocity at
    // once. With mass 2 and f.x = 6, Force applies 6, Acceleration applies 12, Impulse adds 3 to
    // the velocity and VelocityChange adds 6.
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            b.applyCentralForce(ToBt(f * mass));
            break;
        case ForceMode::Impulse:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(f / mass));
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(f));
            break;
    }
    b.activate(true);
}

void RigidBody::AddTorque(Vec3 t, ForceMode mode) {
    if (!Finite(*this, t, "AddTorque") || !_entry) return;
    World().ApplyBodyProps(*_entry);
    if (_entry->kind != BodyEntry::Kind::Dynamic || SqrLength(t) == 0) return;
    btRigidBody& b = *_entry->body;
    btVector3 bt = ToBt(t);
    switch (mode) {
        case ForceMode::Force:
            b.applyTorque(bt);
            break;
        case ForceMode::Impulse:
            b.applyTorqueImpulse(bt);
            break;
        case ForceMode::VelocityChange:
            b.setAngularVelocity(b.getAngularVelocity() + bt);
            break;
        case ForceMode::Acceleration: {
            const btMatrix3x3& inv = b.getInvInertiaTensorWorld();
            // The torque for a wanted angular acceleration is inertia times that acceleration, and
            // Bullet keeps only the inverse inertia. If an axis has zero inverse inertia the
            // matrix cannot be inverted, so nothing is applied.
            if (std::fabs(inv.determinant()) > 1e-12f) b.applyTorque(inv.inverse() * bt);
            break;
        }
    }
    b.activate(true);
}

void RigidBody::AddExplosionForce(float force, Vec3 centre, float radius) {
    if (!std::isfinite(force) || !std::isfinite(radius) ||
        !Finite(*this, centre, "AddExplosionForce"))
        return;
    Vec3 d = position() - centre;
    float dist = Length(d);
    if (radius > 0 && dist > radius) return;
    // With force 100 and radius 5, a body 2 away gets 100 × (1 − 2/5) = 60.
    float falloff = radius > 0 ? 1 - dist / radius : 1;
    Vec3 dir = Normalize(d);
    // A body right at the centre has no direction away from it, so it is pushed up.
    if (SqrLength(dir) == 0) dir = Vec3::Up();
    AddForce(dir * (force * falloff), ForceMode::Force);
}

void RigidBody::MovePosition(Vec3 p) {
    if (!Finite(*this, p, "MovePosition")) return;
    if (!_entry) {
        transform().SetPosition(p);
        return;
    }
    // With no target pending, the half not being set takes the current pose; otherwise an earlier
    // MoveRotation is kept, so the two calls combine in either order.
    if (!_entry->hasMoveTarget) _entry->moveRotation = rotation();
    _entry->hasMoveTarget = true;
    _entry->movePosition = p;
}

void RigidBody::MoveRotation(Quat q) {
    if (!_entry) {
        transform().SetRotation(q);
        return;
    }
    if (!_entry->hasMoveTarget) _entry->movePosition = position();
    _entry->hasMoveTarget = true;
    _entry->moveRotation = Normalize(q);
}

void RigidBody::Sleep() {
    if (!_entry || _entry->kind != BodyEntry::Kind::Dynamic || neverSleep) return;
    // Motion is cleared first, or the body would resume its old velocity when woken.
    _entry->body->setLinearVelocity(btVector3(0, 0, 0));
    _entry->body->setAngularVelocity(btVector3(0, 0, 0));
    _entry->body->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
    if (_entry && _entry->kind == BodyEntry::Kind::Dynamic) _entry->body->activate(true);
}

bool RigidBody::IsSleeping() const {
    return _entry && _entry->kind == BodyEntry::Kind::Dynamic && !_entry->body->isActive();
}

}  // namespace platform
