/*
 * Wraps the one shared physics world for a single test at a time. The constructor resets the
 * world, makes the test's own scene current and starts collecting logged errors; the destructor
 * takes these steps back in reverse. Builders put objects into that scene, Steps advances the
 * world, and assertions then read transforms, the errors list or a Recorder's log. World, current
 * scene and log are global, so two instances must not be alive at once.
 */
#pragma once
// A fresh scene and physics world per test, with builders for the shapes the tests use
// and a recorder of the callbacks an object receives.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MeshData.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace physics_test {
using namespace platform;

struct Recorder : ComponentT<Recorder> {
    static constexpr const char* kTypeName = "Recorder";
    struct Entry {
        std::string kind;
        std::string other;
        Vec3 relativeVelocity;
        size_t contacts = 0;
        Vec3 normal;
        float separation = 0;  // the smallest of the contacts
    };
    std::vector<Entry> log;
    void Add(const char* kind, const Collision& c) {
        // Starts from the first contact, not from 0, so that a set of purely positive gaps keeps
        // its value: 0.02 and 0.01 give 0.01. Without contacts it is 0.
        float gap = c.contacts.empty() ? 0 : c.contacts[0].separation;
        for (const ContactPoint& p : c.contacts) gap = std::min(gap, p.separation);
        // The normal is that of the first contact, while the gap may come from another one.
        log.push_back({kind, c.gameObject->name, c.relativeVelocity, c.contacts.size(),
                       c.contacts.empty() ? Vec3{} : c.contacts[0].normal, gap});
    }
    void OnCollisionEnter(const Collision& c) override { Add("enter", c); }
    void OnCollisionStay(const Collision& c) override { Add("stay", c); }
    void OnCollisionExit(const Collision& c) override { Add("exit", c); }
    void OnTriggerEnter(Collider* o) override {
        log.push_back({"tenter", o->gameObject()->name, {}, 0, {}});
    }
    void OnTriggerExit(Collider* o) override {
        log.push_back({"texit", o->gameObject()->name, {}, 0, {}});
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (auto& e : log) n += e.kind == kind;
        return n;
    }
};

class PhysicsTestScene {
public:
    PhysicsTestScene() {
        PhysicsWorld::Get().Reset();
        PhysicsWorld::Get().SetGravity({0, -9.81f, 0});
        Scene::SetCurrent(&scene);
        Log::SetEcho(false);
        // The callback holds this, so the subscription must end before the object does.
        _sub = Log::Subscribe([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Error || t == LogType::Exception) errors.push_back(m);
        });
    }
    ~PhysicsTestScene() {
        Log::Unsubscribe(_sub);
        scene.Clear();
        Scene::SetCurrent(nullptr);
        PhysicsWorld::Get().Reset();
    }

    GameObject* Sphere(const std::string& name, Vec3 pos, float radius, float mass = 1) {
        GameObject* g = scene.CreateObject(name);
        g->transform().SetPosition(pos);
        g->AddComponent<SphereCollider>()->radius = radius;
        // A mass of 0 or less adds no body, which leaves a collider alone.
        if (mass > 0) g->AddComponent<RigidBody>()->mass = mass;
        return g;
    }
    GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
        GameObject* g = scene.CreateObject(name);
        g->transform().SetPosition(pos);
        auto* b = g->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return g;
    }
    // A road along +z from z = -5, cut into cells of `cell` units, two triangles each; flat
    // on y = 0 unless a height along z is given.
    static std::shared_ptr<MeshData> RoadMesh(float length, float width, float cell,
                                              const std::function<float(float)>& height = {}) {
        auto m = std::make_shared<MeshData>();
        // Both counts are cut to whole cells: a width of 6 at cell 0.5 gives 12 cells and 13
        // vertices per row.
        int nz = int(length / cell), nx = int(width / cell);
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x) {
                float pz = z * cell - 5;
                m->positions.push_back({x * cell - width / 2, height ? height(pz) : 0, pz});
            }
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                // Vertices lie row by row in x, so c is a's neighbour one row further along z.
                // Indices are 16 bits wide, so the mesh must stay within 65536 vertices; a 400 by
                // 6 road at 0.5 has 801 * 13 = 10413.
                uint16_t a = uint16_t(z * (nx + 1) + x), b = uint16_t(a + 1);
                uint16_t c = uint16_t(a + nx + 1), d = uint16_t(c + 1);
                // Both triangles wind the same way: on a flat road the cross product of their
                // first two edges points to +y.
                m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
            }
        return m;
    }
    GameObject* Road(float length, float width, float cell,
                     const std::function<float(float)>& height = {}) {
        GameObject* g = scene.CreateObject("Road");
        g->AddComponent<MeshCollider>()->SetMesh(RoadMesh(length, width, cell, height));
        return g;
    }
    void Steps(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) PhysicsWorld::Get().Step(dt);
    }
    bool ErrorMentions(const std::string& text) const {
        for (auto& e : errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    }

    Scene scene;
    // Messages of type Error or Exception since construction, in order of arrival.
    std::vector<std::string> errors;

private:
    int _sub = 0;
};

}  // namespace physics_test
