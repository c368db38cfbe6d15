#pragma once
// The Bullet objects behind PhysicsWorld and the bookkeeping of bodies,
// colliders and touching pairs.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "PhysicsShape.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"

namespace platform {

class Component;
class ConstantForce;
class RigidBody;
struct ColliderEntry;
struct Collision;

// One Bullet collision object; its user pointer points here.
struct ProxyInfo {
    struct BodyEntry* body = nullptr;            // set for a body's own object
    struct ColliderEntry* standalone = nullptr;  // set for a collider's own object
};

struct BodyEntry {
    RigidBody* rb = nullptr;
    uint32_t serial = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<PhysicsShape> shapes;
    ProxyInfo info;
    // Solid colliders in the body's shape (compound child index = position here).
    std::vector<ColliderEntry*> solids;
    // Colliders with their own object that follow this body (triggers, meshes).
    std::vector<ColliderEntry*> followers;
    bool inWorld = false;
    bool shapeDirty = true;
    bool isCompound = false;
    // What was applied to Bullet, to notice changes of the public fields.
    enum class Kind { None, Static, Kinematic, Dynamic } kind = Kind::None;
    float appliedMass = -1, appliedDrag = -1, appliedAngularDrag = -1, appliedDt = -1;
    bool appliedGravity = false, appliedNeverSleep = false;
    Vec3 appliedGravityVector;
    bool badMassLogged = false;
    unsigned seenChange = 0;
    Vec3 seenScale{1, 1, 1};
    std::vector<Vec3> seenRelPos;
    std::vector<Quat> seenRelRot;
    bool hasMoveTarget = false;
    Vec3 movePosition;
    Quat moveRotation;
    // Before the step, for the relative velocity of new contacts.
    Vec3 preVelocity, preAngularVelocity, prePosition;
    btTransform lastGood;
};

struct ColliderEntry {
    Collider* collider = nullptr;
    uint32_t serial = 0;
    BodyEntry* body = nullptr;  // attached body, null when static
    int childIndex = -1;        // index in body->solids when part of its shape
    Collider::ShapeKey key;
    bool trigger = false;
    unsigned seenChange = 0;
    // Own Bullet object (static colliders, triggers, meshes).
    std::unique_ptr<btCollisionObject> object;
    PhysicsShape shape;
    ProxyInfo info;
    Vec3 relPos;  // pose in the followed body's frame
    Quat relRot;
    Vec3 seenScale{1, 1, 1};
    bool inWorld = false;
};

// The collider a ray hit on a Bullet object: a standalone collider's own, or the body's
// solid at the hit child index (its first solid for a shape that is not compound).
inline Collider* HitCollider(const btCollisionObject* object, int childIndex) {
    const auto* info = static_cast<const ProxyInfo*>(object->getUserPointer());
    if (!info) return nullptr;
    if (info->standalone) return info->standalone->collider;
    if (!info->body || info->body->solids.empty()) return nullptr;
    int i = info->body->isCompound ? childIndex : 0;
    if (i < 0 || i >= int(info->body->solids.size())) i = 0;
    return info->body->solids[i]->collider;
}

struct PairState {
    uint32_t a = 0, b = 0;  // collider serials, a < b
    bool trigger = false;
    bool operator<(const PairState& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// Working lists of the event dispatch, kept between steps so that a step allocates nothing.
struct ContactScratch {
    struct Point {
        Vec3 point;
        Vec3 normalToA;  // from b towards a
        float separation;
    };
    // Consecutive points of one manifold that belong to one collider pair.
    struct Run {
        PairState pair;
        int manifold;
        uint32_t begin, end;  // in points
        ColliderEntry* a;
        ColliderEntry* b;
        bool awake;
    };
    struct Event {
        enum Kind { Enter, Stay, Exit } kind;
        PairState pair;
        uint32_t runBegin = 0, runEnd = 0;  // in runs; empty for exits
        ColliderEntry* a = nullptr;         // null for exits: looked up by serial
        ColliderEntry* b = nullptr;
    };
    std::vector<Point> points;
    std::vector<Run> runs;
    std::vector<Event> current, events;
    std::vector<PairState> previous;
    std::unordered_map<const std::type_info*, bool> physicsTypes;
};

class PhysicsWorldImpl {
public:
    PhysicsWorldImpl();
    ~PhysicsWorldImpl();

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btCompoundShape> emptyShape;

    Vec3 gravity{0, -9.81f, 0};
    float lastDt = 0.02f;
    uint32_t nextSerial = 1;
    std::map<uint32_t, std::unique_ptr<BodyEntry>> bodies;
    std::map<uint32_t, std::unique_ptr<ColliderEntry>> colliders;
    std::unordered_map<const Collider*, ColliderEntry*> colliderByPtr;
    std::vector<ConstantForce*> constantForces;
    std::vector<PairState> pairs;
    ContactScratch scratch;
    // Counts removed colliders: entry pointers held across a callback stay valid while it
    // has not changed.
    uint64_t colliderRemovals = 0;
    bool stepping = false;

    // Registration.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(RigidBody* rb);
    void RemoveBody(RigidBody* rb);
    BodyEntry* NearestBody(const Collider* c) const;
    void Attach(ColliderEntry& e);
    void Detach(ColliderEntry& e);
    void DropPairs(uint32_t serial);

    // Bullet objects.
    void BuildStandalone(ColliderEntry& e);
    void RemoveStandalone(ColliderEntry& e);
    void PlaceStandalone(ColliderEntry& e);
    void RebuildBody(BodyEntry& b);
    void ApplyBodyProps(BodyEntry& b);
    void AddBodyToWorld(BodyEntry& b);
    void RemoveBodyFromWorld(BodyEntry& b);

    // Stepping.
    void Step(float dt);
    void SyncBeforeStep(float dt);
    void WriteBack();
    void DispatchEvents();

private:
    void GatherContacts();
    void DiffPairs();
    void SendEvent(const ContactScratch::Event& ev, uint64_t removals, Collision& collision);
    void FillCollision(Collision& collision, const ContactScratch::Event& ev, int side,
                       const ColliderEntry* me, const ColliderEntry* them) const;
    // The entry of a collider still in the world and active, else null.
    ColliderEntry* LiveCollider(uint32_t serial, ColliderEntry* found, uint64_t removals) const;
    // Colliders, bodies and forces get no contact callbacks of their own.
    bool IsPhysicsComponent(const Component* comp);
};

btVector3 ToBt(Vec3 v);
Vec3 FromBt(const btVector3& v);
btQuaternion ToBt(Quat q);
Quat FromBt(const btQuaternion& q);

}  // namespace platform
