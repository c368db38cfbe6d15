// Contact and trigger callbacks after a step, read from Bullet's manifolds.
#include <algorithm>
#include <exception>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"

namespace platform {
namespace {

// Solid pairs count as touching within this gap, like a contact offset; triggers need overlap.
constexpr float kTouchGap = 0.01f;

struct RawPoint {
    uint32_t a, b;
    bool trigger, awake;
    int manifold, index;
    Vec3 point;
    Vec3 normalToA;  // from b towards a
    float separation;
};

struct Event {
    enum Kind { Enter, Stay, Exit } kind;
    PairState pair;
    size_t begin = 0, end = 0;  // points in the raw list
};

ColliderEntry* ColliderOf(const btCollisionObject* o, int index) {
    auto* info = static_cast<const ProxyInfo*>(o->getUserPointer());
    if (!info) return nullptr;
    if (info->standalone) return info->standalone;
    BodyEntry* b = info->body;
    if (!b || b->solids.empty()) return nullptr;
    if (!b->isCompound) return b->solids[0];
    return index >= 0 && index < int(b->solids.size()) ? b->solids[index] : nullptr;
}

bool IsPhysicsComponent(const Component* c) {
    return dynamic_cast<const Collider*>(c) || dynamic_cast<const RigidBody*>(c) ||
           dynamic_cast<const ConstantForce*>(c);
}

Vec3 VelocityAt(const BodyEntry* b, Vec3 p) {
    if (!b || b->kind != BodyEntry::Kind::Dynamic) return {};
    return b->preVelocity + Cross(b->preAngularVelocity, p - b->prePosition);
}

}  // namespace

void PhysicsWorldImpl::DispatchEvents() {
    std::vector<RawPoint> raw;
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        bool awake = m->getBody0()->isActive() || m->getBody1()->isActive();
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderEntry* c0 = ColliderOf(m->getBody0(), pt.m_index0);
            ColliderEntry* c1 = ColliderOf(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->trigger || c1->trigger;
            float d = pt.getDistance();
            if (trigger ? d > 0 : d > kTouchGap) continue;
            bool swapped = c0->serial > c1->serial;
            Vec3 n1to0 = FromBt(pt.m_normalWorldOnB);
            RawPoint r;
            r.a = swapped ? c1->serial : c0->serial;
            r.b = swapped ? c0->serial : c1->serial;
            r.trigger = trigger;
            r.awake = awake;
            r.manifold = i;
            r.index = j;
            r.point = FromBt((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f);
            r.normalToA = swapped ? -n1to0 : n1to0;
            r.separation = d;
            raw.push_back(r);
        }
    }
    std::sort(raw.begin(), raw.end(), [](const RawPoint& x, const RawPoint& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        if (x.manifold != y.manifold) return x.manifold < y.manifold;
        return x.index < y.index;
    });

    // Touching pairs now, then the difference to the last step.
    std::vector<Event> current;
    for (size_t i = 0; i < raw.size();) {
        size_t j = i;
        bool awake = false;
        while (j < raw.size() && raw[j].a == raw[i].a && raw[j].b == raw[i].b)
            awake |= raw[j++].awake;
        Event e;
        e.kind = awake ? Event::Stay : Event::Exit;  // Exit marks "asleep" until merged
        e.pair = {raw[i].a, raw[i].b, raw[i].trigger};
        e.begin = i;
        e.end = j;
        current.push_back(e);
        i = j;
    }
    std::vector<PairState> previous;
    previous.swap(pairs);
    pairs.reserve(current.size());
    for (const Event& e : current) pairs.push_back(e.pair);

    std::vector<Event> events;
    size_t p = 0, c = 0;
    while (p < previous.size() || c < current.size()) {
        if (c == current.size() || (p < previous.size() && previous[p] < current[c].pair)) {
            Event e;
            e.kind = Event::Exit;
            e.pair = previous[p++];
            events.push_back(e);
        } else if (p == previous.size() || current[c].pair < previous[p]) {
            Event e = current[c++];
            e.kind = Event::Enter;
            events.push_back(e);
        } else {
            Event e = current[c++];
            ++p;
            // Resting pairs whose bodies sleep report no stay; triggers have no stay.
            if (e.kind == Event::Stay && !e.pair.trigger) events.push_back(e);
        }
    }

    auto alive = [&](uint32_t serial) -> ColliderEntry* {
        auto it = colliders.find(serial);
        if (it == colliders.end()) return nullptr;
        Collider* col = it->second->collider;
        return col->IsActiveAndEnabled() ? it->second.get() : nullptr;
    };

    for (const Event& ev : events) {
        for (int side = 0; side < 2; ++side) {
            uint32_t self = side == 0 ? ev.pair.a : ev.pair.b;
            uint32_t other = side == 0 ? ev.pair.b : ev.pair.a;
            ColliderEntry* me = alive(self);
            ColliderEntry* them = alive(other);
            if (!me || !them) break;
            Collision collision;
            bool built = false;
            auto build = [&] {
                if (built) return;
                built = true;
                collision.collider = them->collider;
                collision.gameObject = them->collider->gameObject();
                collision.rigidbody = them->body ? them->body->rb : nullptr;
                float sign = side == 0 ? 1.0f : -1.0f;
                for (size_t k = ev.begin; k < ev.end; ++k)
                    collision.contacts.push_back(
                        {raw[k].point, raw[k].normalToA * sign, raw[k].separation});
                if (ev.begin < ev.end) {
                    Vec3 at = raw[ev.begin].point;
                    collision.relativeVelocity =
                        VelocityAt(them->body, at) - VelocityAt(me->body, at);
                }
            };
            GameObject* targets[2] = {me->collider->gameObject(),
                                      me->body ? me->body->rb->gameObject() : nullptr};
            if (targets[1] == targets[0]) targets[1] = nullptr;
            for (GameObject* target : targets) {
                if (!target) continue;
                int id = target->id();
                for (size_t k = 0; k < target->components().size(); ++k) {
                    Component* comp = target->components()[k].get();
                    if (!comp->enabled() || IsPhysicsComponent(comp)) continue;
                    try {
                        if (ev.pair.trigger) {
                            if (ev.kind == Event::Enter) comp->OnTriggerEnter(them->collider);
                            if (ev.kind == Event::Exit) comp->OnTriggerExit(them->collider);
                        } else {
                            build();
                            if (ev.kind == Event::Enter) comp->OnCollisionEnter(collision);
                            if (ev.kind == Event::Stay) comp->OnCollisionStay(collision);
                            if (ev.kind == Event::Exit) comp->OnCollisionExit(collision);
                        }
                    } catch (const std::exception& e) {
                        Log::Exception(e, target->name + " physics callback");
                    }
                    // The callback may have switched off either side or destroyed the object.
                    me = alive(self);
                    them = alive(other);
                    if (!me || !them || GameObject::FindById(id) != target) break;
                }
                if (!me || !them) break;
            }
            if (!me || !them) break;
        }
    }
}

}  // namespace platform
