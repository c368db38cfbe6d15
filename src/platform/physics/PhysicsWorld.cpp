/*
 * Mirrors scene colliders and rigid bodies into a Bullet world, steps that world and writes the
 * resulting poses back to the transforms. Attach gives a collider its role: a child shape of the
 * nearest body above it, or a collision object of its own that is static or follows a body. A step
 * runs in fixed order: SyncBeforeStep copies scene changes into Bullet, the world advances once,
 * WriteBack copies awake dynamic bodies out, then DispatchEvents runs. Change counters and copies
 * of the last applied settings decide what gets redone, so code that writes a transform or a
 * setting here must update them too.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "PhysicsWorldImpl.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/RigidBody.h"

namespace platform {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Both quaternion types take w last, so the components pass straight across.
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

namespace {

// For a mesh, Bullet wraps the single triangle under test while the collision object still carries
// the whole mesh shape, so the question goes to the wrapper's shape and not to the object's.
bool IsTriangle(const btCollisionObjectWrapper* w) {
    return w->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
}

// Exchanges the roles of sides A and B. The normal points from B towards A, so it has to change
// sign along with the swapped points; the distance is the same from both sides. Calling it twice
// gives the first state back.
void SwapSides(btManifoldPoint& cp) {
    cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
    std::swap(cp.m_positionWorldOnA, cp.m_positionWorldOnB);
    std::swap(cp.m_localPointA, cp.m_localPointB);
}

// Smooth rolling over mesh seams: Bullet's internal-edge fix turns the normal of a contact
// near an inner edge to the face normal, but leaves the point where the edge was hit, so a
// sphere still gets pushed up at every seam. For spheres the point goes under the centre.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                    const btCollisionObjectWrapper* w1, int part1, int index1) {
    // Bullet calls this for pairs in which an object has CF_CUSTOM_MATERIAL_CALLBACK, which
    // BuildStandalone sets on meshes. The part and index must come from the triangle's side, as
    // the edge data is looked up with them.
    const btCollisionObjectWrapper* tri = nullptr;
    const btCollisionObjectWrapper* other = nullptr;
    int part = 0, index = 0;
    bool triIsB = true;
    if (IsTriangle(w1)) {
        tri = w1, other = w0, part = part1, index = index1;
    } else if (IsTriangle(w0)) {
        tri = w0, other = w1, part = part0, index = index0, triIsB = false;
    } else {
        return false;
    }
    // The edge fix reads the triangle as side B, so a contact that came the other way round is
    // turned for the work and turned back at the end.
    if (!triIsB) SwapSides(cp);
    // An exact comparison with this copy shows whether the edge fix changed the normal; if it did
    // not, the contact keeps the point and gap Bullet found.
    btVector3 before = cp.m_normalWorldOnB;
    btAdjustInternalEdgeContacts(cp, tri, other, part, index);
    if (other->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
        cp.m_normalWorldOnB != before) {
        // The gap is measured again to the triangle's plane: the one Bullet found was to
        // the edge, and points under the centre from neighbouring triangles replace each
        // other in the manifold, so a stale gap would leave the ball unsupported.
        auto* sphere = static_cast<const btSphereShape*>(other->getCollisionShape());
        auto* triangle = static_cast<const btTriangleShape*>(tri->getCollisionShape());
        btVector3 n = cp.m_normalWorldOnB;
        btVector3 face;
        triangle->calcNormal(face);
        face = tri->getWorldTransform().getBasis() * face;
        // The sign of calcNormal depends on the winding of the triangle, so the face normal is
        // turned to the side the corrected contact normal points to. Without this the height below
        // could come out negative for a ball on the near side.
        if (face.dot(n) < 0) face = -face;
        btVector3 centre = other->getWorldTransform().getOrigin();
        btVector3 corner = tri->getWorldTransform() * triangle->m_vertices1[0];
        // Distance of the sphere's centre from the triangle's plane; any corner serves, as all
        // three lie in the plane. With a radius of 0.5 and a height of 0.48 the new gap is -0.02,
        // which the solver reads as 0.02 of penetration.
        btScalar height = (centre - corner).dot(face);
        btVector3 onSphere = centre - n * sphere->getRadius();
        btVector3 onTri = centre - face * height;
        cp.m_distance1 = height - sphere->getRadius();
        cp.m_positionWorldOnA = onSphere;
        cp.m_positionWorldOnB = onTri;
        // Bullet refreshes and matches stored contacts by their local points, so these must agree
        // with the new world points. They are relative to the whole collision object, not to a
        // child shape, hence the object's transform and not the wrapper's.
        cp.m_localPointA = other->getCollisionObject()->getWorldTransform().invXform(onSphere);
        cp.m_localPointB = tri->getCollisionObject()->getWorldTransform().invXform(onTri);
    }
    if (!triIsB) SwapSides(cp);
    return true;
}

// Replaces Bullet's default, which multiplies the two values: 0.6 against 0.2 gives 0.4 here and
// not 0.12.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

// The user pointer is set to the info of a BodyEntry in AddBody and of a ColliderEntry in
// BuildStandalone. An object that had none set gives null.
const ProxyInfo* InfoOf(const btCollisionObject* o) {
    return static_cast<const ProxyInfo*>(o->getUserPointer());
}

// Parts of one body never meet each other; static parts never meet static parts.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        // An installed filter callback takes the place of Bullet's own group and mask test, so
        // that test is repeated here. It is also what keeps static objects apart, through the
        // masks chosen when they are added.
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        const ProxyInfo* i0 = InfoOf(o0);
        const ProxyInfo* i1 = InfoOf(o1);
        if (!i0 || !i1) return true;
        // A follower has its own collision object, so its owner is found through its collider
        // entry. A trigger under a body thus resolves to the same BodyEntry as the body's solid
        // shape, and the pair is refused. Static colliders resolve to null and pass.
        BodyEntry* b0 = i0->body ? i0->body : (i0->standalone ? i0->standalone->body : nullptr);
        BodyEntry* b1 = i1->body ? i1->body : (i1->standalone ? i1->standalone->body : nullptr);
        return !(b0 && b0 == b1);
    }
};

std::string NameOf(const Component* c) {
    return c && c->gameObject() ? c->gameObject()->name : std::string("(none)");
}

bool PoseIsFinite(Vec3 p, Quat q) {
    return IsFinite(p) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
           std::isfinite(q.w);
}

}  // namespace

PhysicsWorldImpl::PhysicsWorldImpl() {
    // Bullet's stock pools hold 4,096 contact manifolds and algorithms (about 4 MB) from
    // the start; a level touches a few hundred pairs at once, and a fuller world takes
    // the overflow from the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get());
    filter = std::make_unique<PairFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(ToBt(gravity));
    // Shared by the bodies that have no solid shape, since Bullet needs some shape on a body
    // before it will add it to the world.
    emptyShape = std::make_unique<btCompoundShape>();
    // These three hooks are process-wide globals in Bullet, so they hold for every world in the
    // program; each constructor sets them to the same functions.
    gContactAddedCallback = OnContactAdded;
    gCalculateCombinedFrictionCallback = AverageFriction;
    gCalculateCombinedRestitutionCallback = AverageRestitution;
}

// Takes the Bullet objects out of the world while it still exists. Clearing _entry lets AddBody
// accept the component again and makes a late RemoveBody do nothing. It writes to the components,
// so registered bodies must still be alive here.
PhysicsWorldImpl::~PhysicsWorldImpl() {
    for (auto& [s, b] : bodies) {
        RemoveBodyFromWorld(*b);
        if (b->rb) b->rb->_entry = nullptr;
    }
    for (auto& [s, c] : colliders) RemoveStandalone(*c);
}

// ---- registration ----------------------------------------------------------------

BodyEntry* PhysicsWorldImpl::NearestBody(const Collider* c) const {
    for (const GameObject* g = c->gameObject(); g; g = g->parent())
        for (RigidBody* rb : g->GetComponents<RigidBody>())
            if (rb->_entry) return rb->_entry;
    return nullptr;
}

// Null and already registered colliders are ignored. The entry lives on the heap behind a
// unique_ptr, so the raw pointers kept in the lookup map, the body lists and Bullet's user pointer
// stay valid until RemoveCollider erases it.
void PhysicsWorldImpl::AddCollider(Collider* c) {
    if (!c || colliderByPtr.count(c)) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->serial = c->_serial = nextSerial++;
    e->info.standalone = e.get();
    ColliderEntry* raw = e.get();
    colliders[raw->serial] = std::move(e);
    colliderByPtr[c] = raw;
    Attach(*raw);
}

// Detach comes first because the body's lists hold raw pointers to the entry, which is freed at
// the end. The remembered pairs are dropped on the spot, by serial.
void PhysicsWorldImpl::RemoveCollider(Collider* c) {
    auto it = colliderByPtr.find(c);
    if (it == colliderByPtr.end()) return;
    ColliderEntry* e = it->second;
    Detach(*e);
    DropPairs(e->serial);
    colliderByPtr.erase(it);
    colliders.erase(e->serial);
    ++colliderRemovals;
}

// Expects a detached entry. A solid collider under a body just joins the body's list and marks its
// shape dirty; RebuildBody makes the Bullet shape later. Triggers and static-only colliders under
// a body become followers with an object of their own, and a collider without a body becomes a
// static object.
void PhysicsWorldImpl::Attach(ColliderEntry& e) {
    Collider* c = e.collider;
    e.key = c->Key();
    e.trigger = c->isTrigger;
    e.seenChange = c->transform().changeCount();
    e.seenScale = c->transform().lossyScale();
    e.body = NearestBody(c);
    if (e.body && !e.trigger && !c->IsStaticOnly()) {
        // A childIndex of zero or more marks a collider as part of its body's shape, and it equals
        // the position in solids.
        e.childIndex = static_cast<int>(e.body->solids.size());
        e.body->solids.push_back(&e);
        e.body->shapeDirty = true;
        return;
    }
    if (e.body) e.body->followers.push_back(&e);
    BuildStandalone(e);
}

// Undoes Attach whichever role the collider had. The body keeps its old Bullet shape, which is
// owned by the body entry, until the next rebuild.
void PhysicsWorldImpl::Detach(ColliderEntry& e) {
    if (BodyEntry* b = e.body) {
        auto drop = [&](std::vector<ColliderEntry*>& v) {
            auto it = std::find(v.begin(), v.end(), &e);
            if (it == v.end()) return false;
            v.erase(it);
            return true;
        };
        if (drop(b->solids)) {
            b->shapeDirty = true;
            // Keeps childIndex equal to the position in solids: when the second of three leaves,
            // the third goes from 2 to 1.
            for (size_t i = 0; i < b->solids.size(); ++i) b->solids[i]->childIndex = int(i);
        }
        drop(b->followers);
    }
    RemoveStandalone(e);
    e.body = nullptr;
    e.childIndex = -1;
}

void PhysicsWorldImpl::DropPairs(uint32_t serial) {
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [&](const PairState& p) { return p.a == serial || p.b == serial; }),
                pairs.end());
}

void PhysicsWorldImpl::AddBody(RigidBody* rb) {
    if (!rb || rb->_entry) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = rb;
    b->serial = nextSerial++;
    b->info.body = b.get();
    // Starts with no mass and the empty shape; RebuildBody below sets the real ones and puts the
    // body into the world. There is no motion state, so poses are written to and read from the
    // body itself.
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, emptyShape.get());
    b->body = std::make_unique<btRigidBody>(ci);
    b->body->setUserPointer(&b->info);
    Transform& t = rb->transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (!PoseIsFinite(p, q)) {
        Log::Error("RigidBody on " + NameOf(rb) +
                   " has a position that is not a number; placed at the origin");
        p = {}, q = Quat::Identity();
    }
    btTransform tr(ToBt(q), ToBt(p));
    b->body->setWorldTransform(tr);
    b->body->setInterpolationWorldTransform(tr);
    b->lastGood = tr;
    b->seenChange = t.changeCount();
    BodyEntry* raw = b.get();
    // Must be set before the search below, because NearestBody sees a body by its _entry.
    rb->_entry = raw;
    bodies[raw->serial] = std::move(b);
    // Colliders below that were static or part of a body further up now belong here.
    std::vector<ColliderEntry*> moved;
    for (auto& [s, ce] : colliders)
        if (ce->body != raw && NearestBody(ce->collider) == raw) moved.push_back(ce.get());
    for (ColliderEntry* ce : moved) {
        Detach(*ce);
        Attach(*ce);
    }
    RebuildBody(*raw);
    // Gives back the velocities RemoveBody stored on the component, so a body that is taken out
    // and added again keeps its motion. It comes after RebuildBody, which puts the body in the
    // world and may zero its velocity.
    raw->body->setLinearVelocity(ToBt(rb->_velocity));
    raw->body->setAngularVelocity(ToBt(rb->_angularVelocity));
}

void PhysicsWorldImpl::RemoveBody(RigidBody* rb) {
    BodyEntry* b = rb ? rb->_entry : nullptr;
    if (!b) return;
    rb->_velocity = FromBt(b->body->getLinearVelocity());
    rb->_angularVelocity = FromBt(b->body->getAngularVelocity());
    RemoveBodyFromWorld(*b);
    // A copy, because Detach edits both lists while the loop runs.
    std::vector<ColliderEntry*> parts = b->solids;
    parts.insert(parts.end(), b->followers.begin(), b->followers.end());
    for (ColliderEntry* ce : parts) Detach(*ce);
    // Cleared between Detach and Attach, so that NearestBody no longer finds this body and the
    // colliders do not return to it. The entry itself is freed last.
    rb->_entry = nullptr;
    uint32_t serial = b->serial;
    // Re-home the colliders: a body further up, or static.
    for (ColliderEntry* ce : parts) Attach(*ce);
    bodies.erase(serial);
}

// ---- Bullet objects -------------------------------------------------------------

void PhysicsWorldImpl::BuildStandalone(ColliderEntry& e) {
    // Makes the collision object of a static collider or a follower from scratch. When BuildShape
    // fails the entry stays registered without an object, and PlaceStandalone then does nothing
    // for it.
    RemoveStandalone(e);
    Collider* c = e.collider;
    Transform& t = c->transform();
    e.shape = PhysicsShape{};
    if (!c->BuildShape(e.shape, t.lossyScale())) return;
    e.object = std::make_unique<btCollisionObject>();
    e.object->setCollisionShape(e.shape.shape.get());
    e.object->setUserPointer(&e.info);
    int flags = e.object->getCollisionFlags();
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Without this flag Bullet would not call OnContactAdded for the mesh, and balls would bump at
    // its seams.
    if (e.shape.isMesh) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    const PhysicsMaterial def;
    const PhysicsMaterial& m = c->material ? *c->material : def;
    e.object->setFriction(m.dynamicFriction);
    e.object->setRestitution(m.bounciness);
    int group, mask;
    if (e.body) {
        // Follows its body: moved by us, so Bullet treats it as kinematic.
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        group = btBroadphaseProxy::KinematicFilter;
        mask = btBroadphaseProxy::AllFilter;
        // Bullet skips a pair when both objects are inactive. Static objects are marked sleeping,
        // so a follower has to stay awake to be tested against them.
        e.object->setActivationState(DISABLE_DEACTIVATION);
        Transform& bt = e.body->rb->transform();
        Quat inv = Inverse(bt.rotation());
        // Stores the pose in the body's space, so that PlaceStandalone can rebuild it from the
        // body alone. For a body at (1,0,0) turned so that its x axis points along world y, a
        // centre at (1,2,0) gives relPos (2,0,0); turned and moved back, that is (1,2,0) again.
        e.relPos = inv * (t.TransformPoint(c->LocalCenter()) - bt.position());
        e.relRot = inv * t.rotation();
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        group = btBroadphaseProxy::StaticFilter;
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
        e.object->setActivationState(ISLAND_SLEEPING);
    }
    e.object->setCollisionFlags(flags);
    // Placed while inWorld is still false, so no bounds update is asked for an object the
    // broadphase does not know yet; adding it computes the bounds from this pose.
    PlaceStandalone(e);
    world->addCollisionObject(e.object.get(), group, mask);
    e.inWorld = true;
}

// Can be called when nothing was built. The object leaves the world before it is freed, and it
// goes before the shape it points to.
void PhysicsWorldImpl::RemoveStandalone(ColliderEntry& e) {
    if (e.object && e.inWorld) world->removeCollisionObject(e.object.get());
    e.inWorld = false;
    e.object.reset();
    e.shape = PhysicsShape{};
}

void PhysicsWorldImpl::PlaceStandalone(ColliderEntry& e) {
    if (!e.object) return;
    Vec3 p;
    Quat q;
    if (e.body) {
        // A follower takes the pose of the Bullet body and not of the transform, so a pending move
        // target that SyncBeforeStep has just applied is already included.
        const btTransform& bt = e.body->body->getWorldTransform();
        Quat br = FromBt(bt.getRotation());
        p = FromBt(bt.getOrigin()) + br * e.relPos;
        q = br * e.relRot;
    } else {
        Transform& t = e.collider->transform();
        p = t.TransformPoint(e.collider->LocalCenter());
        q = t.rotation();
    }
    if (!PoseIsFinite(p, q)) {
        Log::Error("Collider on " + NameOf(e.collider) +
                   " has a position that is not a number; left where it was");
        return;
    }
    btTransform tr(ToBt(q), ToBt(p));
    e.object->setWorldTransform(tr);
    e.object->setInterpolationWorldTransform(tr);
    if (e.inWorld) world->updateSingleAabb(e.object.get());
}

void PhysicsWorldImpl::RemoveBodyFromWorld(BodyEntry& b) {
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorldImpl::AddBodyToWorld(BodyEntry& b) {
    int group, mask;
    // A body without solid parts still moves under forces, but a mask of 0 makes the group and
    // mask test fail against everything.
    if (b.solids.empty()) {
        group = btBroadphaseProxy::DefaultFilter, mask = 0;
    } else if (b.kind == BodyEntry::Kind::Dynamic) {
        group = btBroadphaseProxy::DefaultFilter, mask = btBroadphaseProxy::AllFilter;
    } else {
        // Kinematic and static bodies share the static group, so they do not meet each other or
        // static colliders, but they do meet dynamic bodies and followers, which are in other
        // groups.
        group = btBroadphaseProxy::StaticFilter;
        mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
    }
    world->addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
}

void PhysicsWorldImpl::RebuildBody(BodyEntry& b) {
    // Out of the world first: the old shapes are freed next while the Bullet body still points at
    // them, and the new shape must be set before the body goes back in.
    RemoveBodyFromWorld(b);
    b.shapes.clear();
    b.compound.reset();
    b.isCompound = false;
    b.seenRelPos.clear();
    b.seenRelRot.clear();
    Transform& bt = b.rb->transform();
    Vec3 bodyPos = bt.position();
    Quat invBody = Inverse(bt.rotation());
    b.seenScale = bt.lossyScale();
    btCollisionShape* shape = emptyShape.get();
    std::vector<ColliderEntry*> kept;
    for (ColliderEntry* ce : b.solids) {
        Transform& t = ce->collider->transform();
        PhysicsShape ps;
        ce->key = ce->collider->Key();
        ce->seenScale = t.lossyScale();
        // A collider whose shape cannot be built is left out, so shapes, seenRelPos, seenRelRot
        // and the final solids stay parallel: index i means the same collider in all four.
        if (!ce->collider->BuildShape(ps, t.lossyScale())) continue;
        b.shapes.push_back(std::move(ps));
        b.seenRelPos.push_back(invBody * (t.TransformPoint(ce->collider->LocalCenter()) - bodyPos));
        b.seenRelRot.push_back(invBody * t.rotation());
        kept.push_back(ce);
    }
    for (ColliderEntry* ce : b.solids) ce->childIndex = -1;
    for (size_t i = 0; i < kept.size(); ++i) kept[i]->childIndex = int(i);
    b.solids = kept;
    // One shape sitting on the body's origin, without rotation, is used directly and needs no
    // compound. The limit is on the squared length, so offsets below 1e-6 count as none, and w may
    // be 1 or -1 as both mean no rotation. A sphere offset by 0.5 gets a compound with one child.
    if (b.shapes.size() == 1 && SqrLength(b.seenRelPos[0]) < 1e-12f &&
        std::fabs(std::fabs(b.seenRelRot[0].w) - 1) < 1e-6f) {
        shape = b.shapes[0].shape.get();
    } else if (!b.shapes.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.shapes.size()));
        for (size_t i = 0; i < b.shapes.size(); ++i)
            b.compound->addChildShape(btTransform(ToBt(b.seenRelRot[i]), ToBt(b.seenRelPos[i])),
                                      b.shapes[i].shape.get());
        shape = b.compound.get();
        b.isCompound = true;
    }
    b.body->setCollisionShape(shape);
    const PhysicsMaterial def;
    // Bullet keeps one friction and one restitution per body, so the first solid collider's
    // material counts for all parts.
    const PhysicsMaterial& m = !b.solids.empty() && b.solids[0]->collider->material
                                   ? *b.solids[0]->collider->material
                                   : def;
    b.body->setFriction(m.dynamicFriction);
    b.body->setRestitution(m.bounciness);
    b.shapeDirty = false;
    b.kind = BodyEntry::Kind::None;  // forces the mass and flags to be applied again
    ApplyBodyProps(b);
}

// Brings the Bullet body in line with the component's settings. Each setting is compared with the
// value applied last, so calling this on every step costs little and does not disturb a sleeping
// body.
void PhysicsWorldImpl::ApplyBodyProps(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    BodyEntry::Kind kind = BodyEntry::Kind::Dynamic;
    if (rb._kinematic) {
        kind = BodyEntry::Kind::Kinematic;
    } else if (!(rb.mass > 0) || !std::isfinite(rb.mass)) {
        // The negated comparison also catches a mass that is not a number. The error is logged
        // once and again only after the mass has been valid in between.
        kind = BodyEntry::Kind::Static;
        if (!b.badMassLogged)
            Log::Error("RigidBody on " + NameOf(&rb) + " has mass " + std::to_string(rb.mass) +
                       "; it needs more than zero, so the body stays static");
        b.badMassLogged = true;
    } else {
        b.badMassLogged = false;
    }
    bool massChanged = kind == BodyEntry::Kind::Dynamic && rb.mass != b.appliedMass;
    if (kind != b.kind || massChanged) {
        bool wasIn = b.inWorld;
        bool typeChanged = kind != b.kind;
        // Group and mask are fixed when a body is added, so a change of kind needs it out and in
        // again. A change of mass alone leaves it in the world.
        if (typeChanged) RemoveBodyFromWorld(b);
        btRigidBody& body = *b.body;
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (kind == BodyEntry::Kind::Dynamic) {
            btVector3 inertia(0, 0, 0);
            // Bullet takes zero inertia to mean that the body cannot turn, and the empty shape has
            // none to offer. A body of mass 2 gets 0.2 on each axis.
            if (b.solids.empty())
                inertia = btVector3(1, 1, 1) * (0.1f * rb.mass);
            else
                body.getCollisionShape()->calculateLocalInertia(rb.mass, inertia);
            body.setCollisionFlags(flags);
            body.setMassProps(rb.mass, inertia);
            if (typeChanged && b.kind == BodyEntry::Kind::Kinematic) {
                // A kinematic body's velocity only described its moves.
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
            b.appliedMass = rb.mass;
        } else {
            body.setCollisionFlags(flags | (kind == BodyEntry::Kind::Kinematic
                                                ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                : btCollisionObject::CF_STATIC_OBJECT));
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            // No valid mass is negative, so a return to dynamic finds a difference and sets the
            // mass again.
            b.appliedMass = -1;
        }
        body.updateInertiaTensor();
        b.kind = kind;
        if (typeChanged || !wasIn) AddBodyToWorld(b);
        // Adding resets gravity and activation, and Bullet's gravity scales with mass:
        // apply both again below.
        b.appliedNeverSleep = !rb.neverSleep;
        b.appliedGravity = !rb.useGravity;
    }
    btRigidBody& body = *b.body;
    if (b.appliedNeverSleep != rb.neverSleep) {
        if (kind == BodyEntry::Kind::Kinematic ||
            (kind == BodyEntry::Kind::Dynamic && rb.neverSleep))
            body.forceActivationState(DISABLE_DEACTIVATION);
        else if (kind == BodyEntry::Kind::Dynamic)
            body.forceActivationState(ACTIVE_TAG);
        else
            body.forceActivationState(ISLAND_SLEEPING);
        body.setDeactivationTime(0);
        b.appliedNeverSleep = rb.neverSleep;
    }
    if (b.appliedGravity != rb.useGravity || !(b.appliedGravityVector == gravity)) {
        // The flag keeps Bullet from giving the body the world's gravity when it is added or when
        // the world's gravity changes.
        body.setFlags(rb.useGravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                    : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(rb.useGravity && kind == BodyEntry::Kind::Dynamic ? ToBt(gravity)
                                                                          : btVector3(0, 0, 0));
        b.appliedGravity = rb.useGravity;
        b.appliedGravityVector = gravity;
    }
    if (b.appliedDrag != rb.drag || b.appliedAngularDrag != rb.angularDrag ||
        b.appliedDt != lastDt) {
        // Bullet damps by a fraction per second; the tuning is a per-step rate (v × (1 − drag·dt)).
        auto perSecond = [&](float d) {
            if (!(d > 0)) return 0.0f;
            // With drag 2 and a step of 0.02 a body keeps 0.96 of its speed per step, so 0.96^50 =
            // 0.13 per second, and the damping is 0.87. Bullet raises 0.13 to the power 0.02 on
            // each step and gets 0.96 back. When drag times dt reaches 1, keep is 0 and the
            // damping is 1.
            float keep = std::max(0.0f, 1 - d * lastDt);
            return Clamp01(1 - std::pow(keep, 1 / lastDt));
        };
        body.setDamping(perSecond(rb.drag), perSecond(rb.angularDrag));
        b.appliedDrag = rb.drag;
        b.appliedAngularDrag = rb.angularDrag;
        b.appliedDt = lastDt;
    }
}

// ---- stepping -----------------------------------------------------------------

void PhysicsWorldImpl::SyncBeforeStep(float dt) {
    // The order matters: colliders first, as they may mark body shapes dirty; then the bodies,
    // which rebuild and take their final pose; their followers after them; constant forces last.
    // ApplyBodyProps needs lastDt for the damping.
    lastDt = dt;
    // Colliders: changed shapes, triggers, parents, moved static objects.
    std::vector<ColliderEntry*> rehome;
    for (auto& [s, e] : colliders) {
        Collider* c = e->collider;
        Transform& t = c->transform();
        unsigned change = t.changeCount();
        bool moved = change != e->seenChange;
        // The walk up the hierarchy is made only for colliders whose change count differs, so a
        // new parent has to show up in that count to be noticed.
        if (c->isTrigger != e->trigger || (moved && NearestBody(c) != e->body)) {
            rehome.push_back(e.get());
            continue;
        }
        bool keyChanged = !(c->Key() == e->key);
        if (e->childIndex >= 0) {
            if (keyChanged) e->body->shapeDirty = true;
            continue;  // poses of body parts are checked with the body
        }
        if (keyChanged || (moved && !(t.lossyScale() == e->seenScale))) {
            e->key = c->Key();
            e->seenScale = t.lossyScale();
            BuildStandalone(*e);
        } else if (moved && !e->body) {
            PlaceStandalone(*e);
        }
        e->seenChange = change;
    }
    for (ColliderEntry* e : rehome) {
        Detach(*e);
        // Pairs remembered under the old role, such as solid before it became a trigger, must not
        // carry over to the new one.
        DropPairs(e->serial);
        Attach(*e);
    }
    for (auto& [s, bp] : bodies) {
        BodyEntry& b = *bp;
        RigidBody& rb = *b.rb;
        Transform& t = rb.transform();
        // WriteBack stores the count after its own writes, so a difference here means that
        // something else moved the transform.
        if (t.changeCount() != b.seenChange) {
            b.seenChange = t.changeCount();
            if (!(t.lossyScale() == b.seenScale)) b.shapeDirty = true;
            Vec3 p = t.position();
            Quat q = t.rotation();
            if (b.isCompound && !b.shapeDirty) {
                Quat inv = Inverse(q);
                for (size_t i = 0; i < b.solids.size() && !b.shapeDirty; ++i) {
                    Transform& ct = b.solids[i]->collider->transform();
                    Vec3 rp = inv * (ct.TransformPoint(b.solids[i]->collider->LocalCenter()) - p);
                    // The tolerance is on the squared length, about 1e-5 units, so rounding in the
                    // transforms does not cause a rebuild on every move.
                    if (SqrLength(rp - b.seenRelPos[i]) > 1e-10f) b.shapeDirty = true;
                }
            }
            if (!PoseIsFinite(p, q)) {
                Log::Error("RigidBody on " + NameOf(&rb) +
                           " was moved to a position that is not a number; move ignored");
            } else {
                btTransform tr(ToBt(q), ToBt(p));
                // Acts as a teleport: both transforms are set so that Bullet sees no travel
                // between them, the velocity stays, and a sleeping body is woken.
                b.body->setWorldTransform(tr);
                b.body->setInterpolationWorldTransform(tr);
                b.body->activate(true);
                if (b.inWorld) world->updateSingleAabb(b.body.get());
            }
        }
        if (b.shapeDirty) RebuildBody(b);
        ApplyBodyProps(b);
        if (b.hasMoveTarget) {
            b.hasMoveTarget = false;
            btTransform tr(ToBt(b.moveRotation), ToBt(b.movePosition));
            b.body->setWorldTransform(tr);
            // For a kinematic body Bullet works out the velocity from the gap between the
            // interpolation pose and the new one, so the old pose is left there. A move of 0.1 in
            // a step of 0.02 pushes other bodies at 5 units per second.
            if (b.kind != BodyEntry::Kind::Kinematic) b.body->setInterpolationWorldTransform(tr);
            b.body->activate(true);
        }
        // Taken after teleports, moves and property changes but before the solver runs, so these
        // are the values the body enters the step with.
        b.preVelocity = FromBt(b.body->getLinearVelocity());
        b.preAngularVelocity = FromBt(b.body->getAngularVelocity());
        b.prePosition = FromBt(b.body->getWorldTransform().getOrigin());
        for (ColliderEntry* f : b.followers) PlaceStandalone(*f);
    }
    // Bullet clears forces at the end of a step, so they are added again on each one. The relative
    // parts are turned from the body's axes to world axes.
    for (ConstantForce* cf : constantForces) {
        if (!cf->IsActiveAndEnabled()) continue;
        RigidBody* rb = cf->gameObject()->GetComponent<RigidBody>();
        if (!rb || !rb->_entry) continue;
        Quat r = rb->rotation();
        rb->AddForce(cf->force + r * cf->relativeForce, ForceMode::Force);
        rb->AddTorque(cf->torque + r * cf->relativeTorque, ForceMode::Force);
    }
}

void PhysicsWorldImpl::WriteBack() {
    for (auto& [s, bp] : bodies) {
        BodyEntry& b = *bp;
        // Kinematic and static bodies take their pose from the scene, and sleeping ones have not
        // moved, so there is nothing to copy.
        if (b.kind != BodyEntry::Kind::Dynamic || !b.body->isActive()) continue;
        btRigidBody& body = *b.body;
        const btTransform& tr = body.getWorldTransform();
        Vec3 p = FromBt(tr.getOrigin());
        Quat q = FromBt(tr.getRotation());
        if (!PoseIsFinite(p, q) || !IsFinite(FromBt(body.getLinearVelocity())) ||
            !IsFinite(FromBt(body.getAngularVelocity()))) {
            Log::Error("RigidBody on " + NameOf(b.rb) +
                       " got a pose that is not a number; put back and stopped");
            body.setWorldTransform(b.lastGood);
            body.setInterpolationWorldTransform(b.lastGood);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.clearForces();
            p = FromBt(b.lastGood.getOrigin());
            q = FromBt(b.lastGood.getRotation());
        } else {
            b.lastGood = tr;
        }
        btVector3 w = body.getAngularVelocity();
        float maxW = b.rb->maxAngularVelocity;
        // Scales the spin down and keeps its axis: a limit of 7 and a spin of 14 give a factor of
        // 0.5. A negative limit turns the clamp off, and the strict comparison means that the
        // length is never zero in the division.
        if (maxW >= 0 && w.length2() > maxW * maxW)
            body.setAngularVelocity(w * (maxW / w.length()));
        Transform& t = b.rb->transform();
        t.SetPositionAndRotation(p, q);
        // Read after the write, so that the next SyncBeforeStep does not take our own move for a
        // teleport. The colliders' counts are recorded for the same reason.
        b.seenChange = t.changeCount();
        for (ColliderEntry* ce : b.solids) ce->seenChange = ce->collider->transform().changeCount();
        for (ColliderEntry* ce : b.followers)
            ce->seenChange = ce->collider->transform().changeCount();
    }
}

void PhysicsWorldImpl::Step(float dt) {
    // Refuses zero, negative, infinite and not-a-number steps, and also a call made while a step
    // is running, for example from an event handler.
    if (!(dt > 0) || !std::isfinite(dt) || stepping) return;
    stepping = true;
    try {
        SyncBeforeStep(dt);
        // Zero substeps makes Bullet advance exactly once by dt, with no time carried over and no
        // interpolated poses.
        world->stepSimulation(dt, 0, dt);
        WriteBack();
        DispatchEvents();
    } catch (const std::exception& e) {
        Log::Exception(e, "PhysicsWorld.Step");
    }
    stepping = false;
}

// ---- PhysicsWorld -----------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<PhysicsWorldImpl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

namespace {
PhysicsWorld* currentWorld = nullptr;
}  // namespace

PhysicsWorld& PhysicsWorld::Get() {
    // Fallback world, built on the first call even when another world is in use.
    static PhysicsWorld w;
    return currentWorld ? *currentWorld : w;
}

// The pointer is not owned, so the world has to outlive its use; null goes back to the fallback
// world.
void PhysicsWorld::Use(PhysicsWorld* world) { currentWorld = world; }

void PhysicsWorld::SetGravity(Vec3 g) {
    if (!IsFinite(g)) {
        Log::Error("PhysicsWorld.SetGravity: gravity is not a number; kept the old one");
        return;
    }
    _impl->gravity = g;
    _impl->world->setGravity(ToBt(g));
    // Bullet's own setGravity passes over sleeping bodies. ApplyBodyProps compares with the
    // gravity stored above, so it reaches those as well.
    for (auto& [s, b] : _impl->bodies) _impl->ApplyBodyProps(*b);
}
Vec3 PhysicsWorld::gravity() const { return _impl->gravity; }

void PhysicsWorld::Step(float dt) { _impl->Step(dt); }

// Drops every registration, remembered pair and constant force, and carries over gravity alone.
// Bodies and colliders have to be added again to take part.
void PhysicsWorld::Reset() {
    Vec3 g = _impl->gravity;
    _impl.reset();
    _impl = std::make_unique<PhysicsWorldImpl>();
    _impl->gravity = g;
    _impl->world->setGravity(ToBt(g));
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
    Vec3 d = Normalize(direction);
    if (!IsFinite(origin) || SqrLength(d) == 0 || !(maxDistance > 0)) return false;
    // An endless ray would give an infinite end point, so its length is capped.
    if (!std::isfinite(maxDistance)) maxDistance = 1e6f;
    struct SolidOnly : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int childIndex = -1;
        bool needsCollision(btBroadphaseProxy* p) const override {
            auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
            // Passes over triggers, which carry this flag.
            if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
            return ClosestRayResultCallback::needsCollision(p);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
            // Bullet reports a hit here when it is nearer than the last, so the index left at the
            // end belongs to the closest one. For a compound it is the child's index, which
            // HitCollider needs to tell the parts of a body apart.
            childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
        }
    };
    btVector3 from = ToBt(origin), to = ToBt(origin + d * maxDistance);
    SolidOnly cb(from, to);
    _impl->world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = FromBt(cb.m_hitNormalWorld);
    // The direction has unit length, so the fraction scales straight to a distance: 0.25 of a ray
    // of 40 is 10.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = HitCollider(cb.m_collisionObject, cb.childIndex);
    return true;
}

int PhysicsWorld::ContactPairCount() const { return int(_impl->pairs.size()); }
int PhysicsWorld::BodyCount() const { return int(_impl->bodies.size()); }
int PhysicsWorld::SleepingBodyCount() const {
    int n = 0;
    for (auto& [s, b] : _impl->bodies)
        if (b->kind == BodyEntry::Kind::Dynamic && !b->body->isActive()) ++n;
    return n;
}

void PhysicsWorld::AddCollider(Collider* c) { _impl->AddCollider(c); }
void PhysicsWorld::RemoveCollider(Collider* c) { _impl->RemoveCollider(c); }
void PhysicsWorld::AddBody(RigidBody* rb) { _impl->AddBody(rb); }
void PhysicsWorld::RemoveBody(RigidBody* rb) { _impl->RemoveBody(rb); }
void PhysicsWorld::AddConstantForce(ConstantForce* cf) {
    // A second add of the same component is ignored, so its force is not applied twice. The list
    // holds raw pointers that each step follows, so a component must be removed before it is
    // destroyed.
    auto& v = _impl->constantForces;
    if (std::find(v.begin(), v.end(), cf) == v.end()) v.push_back(cf);
}
void PhysicsWorld::RemoveConstantForce(ConstantForce* cf) {
    auto& v = _impl->constantForces;
    v.erase(std::remove(v.begin(), v.end(), cf), v.end());
}
// A registered collider answers with the body stored at its last Attach, so a new parent shows up
// after the next step. One that is not registered is looked up through the hierarchy.
RigidBody* PhysicsWorld::AttachedBodyOf(const Collider* c) const {
    auto it = _impl->colliderByPtr.find(c);
    if (it != _impl->colliderByPtr.end()) return it->second->body ? it->second->body->rb : nullptr;
    BodyEntry* b = _impl->NearestBody(c);
    return b ? b->rb : nullptr;
}

}  // namespace platform
