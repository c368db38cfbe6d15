// Contact and trigger callbacks after a step, read from Bullet's manifolds.
#include <algorithm>
#include <exception>

#include "PhysicsWorldImpl.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/RigidBody.h"

namespace platform {
namespace {

// Solid pairs count as touching within this gap, like a contact offset; triggers need overlap.
constexpr float kTouchGap = 0.01f;

using Point = ContactScratch::Point;
using Run = ContactScratch::Run;
using Event = ContactScratch::Event;

// Finds the collider behind a Bullet object. A standalone collider or a body with a single shape
// ignores the index; a compound uses it directly, so solids must keep the order of the compound's
// children. Null means the point can't be assigned and the caller skips it.
ColliderEntry* ColliderOf(const btCollisionObject* o, int index) {
    auto* info = static_cast<const ProxyInfo*>(o->getUserPointer());
    if (!info) return nullptr;
    if (info->standalone) return info->standalone;
    BodyEntry* b = info->body;
    if (!b || b->solids.empty()) return nullptr;
    if (!b->isCompound) return b->solids[0];
    return index >= 0 && index < int(b->solids.size()) ? b->solids[index] : nullptr;
}

bool IsCompound(const btCollisionObject* o) {
    auto* info = static_cast<const ProxyInfo*>(o->getUserPointer());
    return info && info->body && info->body->isCompound;
}

// Velocity of the body's material at a world point, from the stored pre-values: linear part plus
// spin cross offset. With no linear velocity, a spin of (0,0,2) and an offset of (1,0,0) give
// (0,2,0). Anything but a dynamic body counts as still.
Vec3 VelocityAt(const BodyEntry* b, Vec3 p) {
    if (!b || b->kind != BodyEntry::Kind::Dynamic) return {};
    return b->preVelocity + Cross(b->preAngularVelocity, p - b->prePosition);
}

// Serials come first so that all runs of a pair end up adjacent, which DiffPairs needs. Manifold
// and start index break ties, because std::sort does not keep the order of equal elements.
bool RunBefore(const Run& x, const Run& y) {
    if (x.pair.a != y.pair.a) return x.pair.a < y.pair.a;
    if (x.pair.b != y.pair.b) return x.pair.b < y.pair.b;
    if (x.manifold != y.manifold) return x.manifold < y.manifold;
    return x.begin < y.begin;
}

}  // namespace

void PhysicsWorldImpl::DispatchEvents() {
    GatherContacts();
    DiffPairs();
    if (scratch.events.empty()) return;
    // Entries found while gathering stay valid until a callback removes a collider; after
    // that they are looked up again by serial.
    const uint64_t removals = colliderRemovals;
    // One object serves all events, so its contact list can reuse its memory.
    Collision collision;
    for (size_t i = 0; i < scratch.events.size(); ++i)
        SendEvent(scratch.events[i], removals, collision);
}

// Touching points of this step, grouped in runs of one collider pair, sorted by pair.
void PhysicsWorldImpl::GatherContacts() {
    ContactScratch& s = scratch;
    s.points.clear();
    s.runs.clear();
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        // Bullet keeps manifolds for pairs that are merely near each other, so an empty one is no
        // contact.
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        bool awake = o0->isActive() || o1->isActive();
        // Only a compound body's points can name different colliders of one object.
        bool perPoint = IsCompound(o0) || IsCompound(o1);
        ColliderEntry* c0 = perPoint ? nullptr : ColliderOf(o0, -1);
        ColliderEntry* c1 = perPoint ? nullptr : ColliderOf(o1, -1);
        // Without a compound both colliders are the same for the whole manifold, so it can be
        // dropped here before its points are read.
        if (!perPoint && (!c0 || !c1 || c0 == c1)) continue;
        Run* run = nullptr;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (perPoint) {
                c0 = ColliderOf(o0, pt.m_index0);
                c1 = ColliderOf(o1, pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
            }
            bool trigger = c0->trigger || c1->trigger;
            float d = pt.getDistance();
            // At a distance of 0.005 a solid pair counts as touching and a trigger pair does not;
            // negative distances are overlap and pass for both.
            if (trigger ? d > 0 : d > kTouchGap) continue;
            // The lower serial becomes side a, whichever order Bullet reports, so a pair has the
            // same identity from step to step.
            bool swapped = c0->serial > c1->serial;
            ColliderEntry* a = swapped ? c1 : c0;
            ColliderEntry* b = swapped ? c0 : c1;
            // A run is a contiguous range of points, so a change of pair starts a new one. Points
            // that hit children 0, 1, 0 of a compound make three runs, and the sort later brings
            // the first and third together. The pointer is taken again after each push because
            // growth can move the runs.
            if (!run || run->a != a || run->b != b) {
                s.runs.push_back({{a->serial, b->serial, trigger},
                                  i,
                                  uint32_t(s.points.size()),
                                  uint32_t(s.points.size()),
                                  a,
                                  b,
                                  awake});
                run = &s.runs.back();
            }
            // Bullet's normal points from body 1 to body 0. It is stored pointing towards a, so it
            // is negated when a is body 1.
            Vec3 n1to0 = FromBt(pt.m_normalWorldOnB);
            s.points.push_back({FromBt((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f),
                                swapped ? -n1to0 : n1to0, d});
            run->end = uint32_t(s.points.size());
        }
    }
    std::sort(s.runs.begin(), s.runs.end(), RunBefore);
}

// Touching pairs now, then the difference to the last step as events.
void PhysicsWorldImpl::DiffPairs() {
    ContactScratch& s = scratch;
    s.current.clear();
    // Folds the runs of one pair into a single entry covering runs i up to but not including j;
    // one awake run is enough to make the pair awake.
    for (size_t i = 0; i < s.runs.size();) {
        size_t j = i;
        bool awake = false;
        while (j < s.runs.size() && s.runs[j].pair.a == s.runs[i].pair.a &&
               s.runs[j].pair.b == s.runs[i].pair.b)
            awake |= s.runs[j++].awake;
        // Stay marks a pair with a body awake; Exit one that sleeps, until merged below.
        s.current.push_back({awake ? Event::Stay : Event::Exit, s.runs[i].pair, uint32_t(i),
                             uint32_t(j), s.runs[i].a, s.runs[i].b});
        i = j;
    }
    // The last step's pairs move to previous and this step's replace them before any callback
    // runs.
    s.previous.swap(pairs);
    pairs.clear();
    for (const Event& e : s.current) pairs.push_back(e.pair);

    s.events.clear();
    size_t p = 0, c = 0;
    const std::vector<PairState>& previous = s.previous;
    const std::vector<Event>& current = s.current;
    // Merges two lists sorted by pair. With previous 1-2, 1-5 and current 1-2, 3-4, the pair 1-2
    // is in both and may stay, 1-5 exits and 3-4 enters.
    while (p < previous.size() || c < current.size()) {
        if (c == current.size() || (p < previous.size() && previous[p] < current[c].pair)) {
            // Only kind and pair are set, as the pair has no runs in this step; its colliders are
            // found by serial when the event is sent.
            Event e;
            e.kind = Event::Exit;
            e.pair = previous[p++];
            s.events.push_back(e);
        } else if (p == previous.size() || current[c].pair < previous[p]) {
            Event e = current[c++];
            e.kind = Event::Enter;
            s.events.push_back(e);
        } else {
            const Event& e = current[c++];
            ++p;
            // Resting pairs whose bodies sleep report no stay; triggers have no stay.
            if (e.kind == Event::Stay && !e.pair.trigger) s.events.push_back(e);
        }
    }
}

// Returns the entry if it still exists and its collider is active and enabled, else null. The
// found pointer is trusted only while the removal count equals the snapshot; after any removal it
// is not dereferenced and the serial is looked up instead.
ColliderEntry* PhysicsWorldImpl::LiveCollider(uint32_t serial, ColliderEntry* found,
                                              uint64_t removals) const {
    if (!found || removals != colliderRemovals) {
        auto it = colliders.find(serial);
        found = it == colliders.end() ? nullptr : it->second.get();
    }
    return found && found->collider->IsActiveAndEnabled() ? found : nullptr;
}

bool PhysicsWorldImpl::IsPhysicsComponent(const Component* comp) {
    // typeid gives the concrete type, so the casts run once per type and later calls read the
    // stored answer.
    auto [it, added] = scratch.physicsTypes.try_emplace(&typeid(*comp), false);
    if (added)
        it->second = dynamic_cast<const Collider*>(comp) || dynamic_cast<const RigidBody*>(comp) ||
                     dynamic_cast<const ConstantForce*>(comp);
    return it->second;
}

// The collision as the collider `me` sees it: the other side, the points with their
// normals turned towards `me`, and the relative velocity at the first point.
void PhysicsWorldImpl::FillCollision(Collision& collision, const Event& ev, int side,
                                     const ColliderEntry* me, const ColliderEntry* them) const {
    collision.collider = them->collider;
    collision.gameObject = them->collider->gameObject();
    collision.rigidbody = them->body ? them->body->rb : nullptr;
    collision.relativeVelocity = {};
    collision.contacts.clear();
    // Stored normals point towards a, so they are flipped when b is the receiver.
    float sign = side == 0 ? 1.0f : -1.0f;
    for (uint32_t r = ev.runBegin; r < ev.runEnd; ++r)
        for (uint32_t k = scratch.runs[r].begin; k < scratch.runs[r].end; ++k)
            collision.contacts.push_back({scratch.points[k].point,
                                          scratch.points[k].normalToA * sign,
                                          scratch.points[k].separation});
    if (!collision.contacts.empty()) {
        Vec3 at = collision.contacts[0].point;
        // The other side's velocity minus the receiver's: falling at -3 in y onto a static
        // collider gives +3. An event without points, such as an exit, keeps zero.
        collision.relativeVelocity = VelocityAt(them->body, at) - VelocityAt(me->body, at);
    }
}

// Calls both sides' components of one event, the collider's object first, then its body's.
void PhysicsWorldImpl::SendEvent(const Event& ev, uint64_t removals, Collision& collision) {
    for (int side = 0; side < 2; ++side) {
        uint32_t self = side == 0 ? ev.pair.a : ev.pair.b;
        uint32_t other = side == 0 ? ev.pair.b : ev.pair.a;
        ColliderEntry* me = LiveCollider(self, side == 0 ? ev.a : ev.b, removals);
        ColliderEntry* them = LiveCollider(other, side == 0 ? ev.b : ev.a, removals);
        // Both colliders must be live, so an event naming a removed or disabled one reaches
        // neither side.
        if (!me || !them) break;
        // Filled at most once per side, and only when a component will receive it, since normals
        // and velocity depend on the side.
        bool built = false;
        GameObject* targets[2] = {me->collider->gameObject(),
                                  me->body ? me->body->rb->gameObject() : nullptr};
        // A body on the collider's own object would otherwise get the callback twice.
        if (targets[1] == targets[0]) targets[1] = nullptr;
        for (GameObject* target : targets) {
            if (!target) continue;
            // The id is read before any callback, so a destroyed target can be noticed by lookup
            // without touching its pointer.
            int id = target->id();
            // Index and size are read afresh each time because a callback may add or remove
            // components, which would invalidate iterators.
            for (size_t k = 0; k < target->components().size(); ++k) {
                Component* comp = target->components()[k].get();
                if (!comp->enabled() || IsPhysicsComponent(comp)) continue;
                try {
                    if (ev.pair.trigger) {
                        if (ev.kind == Event::Enter) comp->OnTriggerEnter(them->collider);
                        if (ev.kind == Event::Exit) comp->OnTriggerExit(them->collider);
                    } else {
                        if (!built) FillCollision(collision, ev, side, me, them);
                        built = true;
                        if (ev.kind == Event::Enter) comp->OnCollisionEnter(collision);
                        if (ev.kind == Event::Stay) comp->OnCollisionStay(collision);
                        if (ev.kind == Event::Exit) comp->OnCollisionExit(collision);
                    }
                } catch (const std::exception& e) {
                    Log::Exception(e, target->name + " physics callback");
                }
                // The callback may have switched off either side or destroyed the object.
                me = LiveCollider(self, me, removals);
                them = LiveCollider(other, them, removals);
                if (!me || !them || GameObject::FindById(id) != target) break;
            }
            if (!me || !them) return;
        }
    }
}

}  // namespace platform
