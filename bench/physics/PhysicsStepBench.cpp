// One fixed step of a level-sized scene through the components, against bare Bullet worlds
// with no event dispatch: one with the same collision setup as the components (shape bounds
// padded by the contact gap, the road's inner-edge data and seam adjustment, averaged
// friction), which isolates the cost of the component layer, and one with stock shapes.
// Prints mean and 95th percentile per step and the ratios of the means.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "PaddedShape.h"
#include "platform/physics/PhysicsTestScene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kBalls = 300, kRolling = 20, kBoxes = 50, kTriggers = 40;
// At 0.02 s a step the warm-up is 8 simulated seconds, time for bodies to settle and fall asleep
// before the 10 seconds that are timed.
constexpr int kWarmup = 400, kMeasured = 500;
constexpr float kLength = 375, kWidth = 10, kCell = 0.5f;  // 30,000 triangles

// The component scene and the bare worlds both place their bodies with these three functions, so a
// change here keeps them comparable. Integer division starts a new row after 8 balls: ball 299 is
// at x = -0.7, z = 301, still on the 375-long road.
Vec3 BallPos(int i) { return {float(i % 8) * 1.1f - 4, 1.0f, 5 + float(i / 8) * 8}; }
Vec3 BoxPos(int i) { return {float(i % 2) * 4 - 2, 0.5f, 12 + float(i) * 6}; }
Vec3 TriggerPos(int i) { return {0, 1, 20 + float(i) * 8}; }

// Both in milliseconds per step.
struct Stats {
    double mean = 0, p95 = 0;
};
// Runs the untimed warm-up first, then times each step by itself. The 95th percentile of 500
// samples is the sorted entry 475, with 24 slower ones above it.
Stats Measure(const std::function<void()>& step) {
    for (int i = 0; i < kWarmup; ++i) step();
    std::vector<double> ms;
    for (int i = 0; i < kMeasured; ++i) {
        auto t0 = Clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    Stats s;
    for (double v : ms) s.mean += v;
    s.mean /= ms.size();
    std::sort(ms.begin(), ms.end());
    s.p95 = ms[size_t(ms.size() * 0.95)];
    return s;
}

Stats Components() {
    physics_test::PhysicsTestScene t;
    t.Road(kLength, kWidth, kCell);
    for (int i = 0; i < kBalls; ++i) {
        auto* rb = t.Sphere("Ball", BallPos(i), 1)->GetComponent<RigidBody>();
        // The rolling balls are kept awake, so some moving contacts remain in every measured step
        // however many other bodies sleep. Bare does the same with DISABLE_DEACTIVATION.
        if (i < kRolling) {
            rb->neverSleep = true;
            rb->SetVelocity({0, 0, 10});
        }
    }
    // Sizes here are full edge lengths, while Bare passes Bullet half extents: {1, 1, 1} matches
    // 0.5 each way and the gates' {10, 2, 1} matches 5, 1, 0.5.
    for (int i = 0; i < kBoxes; ++i) t.Box("Box", BoxPos(i), {1, 1, 1})->AddComponent<RigidBody>();
    for (int i = 0; i < kTriggers; ++i) t.Box("Gate", TriggerPos(i), {10, 2, 1}, true);
    Stats s = Measure([&] { PhysicsWorld::Get().Step(0.02f); });
    std::printf("components: %d of %d bodies asleep\n", PhysicsWorld::Get().SleepingBodyCount(),
                PhysicsWorld::Get().BodyCount());
    return s;
}

// Builds the same layout directly in Bullet. The configuration, dispatcher, broadphase and solver
// are declared before the world because it keeps pointers to them and must be destroyed first.
Stats Bare(bool sameSetup) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity({0, -9.81f, 0});
    auto mesh = physics_test::PhysicsTestScene::RoadMesh(kLength, kWidth, kCell);
    // Bullet's vertex array refers to these buffers without copying them, so idx and verts must
    // stay alive and unresized while the road is in use. The indices are widened to int to match
    // the stride given below.
    std::vector<int> idx(mesh->indices.begin(), mesh->indices.end());
    std::vector<btScalar> verts;
    for (Vec3 p : mesh->positions) verts.insert(verts.end(), {p.x, p.y, p.z});
    btTriangleIndexVertexArray array(int(idx.size() / 3), idx.data(), 3 * sizeof(int),
                                     int(mesh->positions.size()), verts.data(),
                                     3 * sizeof(btScalar));
    btBvhTriangleMeshShape road(&array, true);
    btTriangleInfoMap edges;
    // Stores a pointer to the edge map in the road shape, so the map has to live as long as the
    // world steps. The seam adjustment reads it from the contact callback.
    if (sameSetup) btGenerateInternalEdgeInfo(&road, &edges);
    std::unique_ptr<btSphereShape> sphereShape;
    std::unique_ptr<btBoxShape> boxShape, gateShape;
    if (sameSetup) {
        sphereShape = NewPaddedSphere(1);
        boxShape = NewPaddedBox(btVector3(0.5f, 0.5f, 0.5f));
        gateShape = NewPaddedBox(btVector3(5, 1, 0.5f));
    } else {
        sphereShape = std::make_unique<btSphereShape>(1);
        boxShape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        gateShape = std::make_unique<btBoxShape>(btVector3(5, 1, 0.5f));
    }
    btSphereShape& sphere = *sphereShape;
    btBoxShape &box = *boxShape, &gate = *gateShape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    auto add = [&](btCollisionShape* shape, Vec3 p, float mass) {
        btVector3 inertia(0, 0, 0);
        // Mass 0 makes a static body, which needs no inertia; a triangle mesh such as the road
        // cannot compute one. The body is owned by objects, and the returned pointer is only for
        // further setup.
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        ci.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        ci.m_friction = 0.6f;
        auto* b = new btRigidBody(ci);
        objects.emplace_back(b);
        world.addRigidBody(b);
        return b;
    };
    btRigidBody* roadBody = add(&road, {}, 0);
    if (sameSetup)
        roadBody->setCollisionFlags(roadBody->getCollisionFlags() |
                                    btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    for (int i = 0; i < kBalls; ++i) {
        btRigidBody* b = add(&sphere, BallPos(i), 1);
        b->setDamping(0, 0.05f);
        if (i < kRolling) {
            b->setActivationState(DISABLE_DEACTIVATION);
            b->setLinearVelocity({0, 0, 10});
        }
    }
    for (int i = 0; i < kBoxes; ++i) add(&box, BoxPos(i), 1);
    for (int i = 0; i < kTriggers; ++i) {
        btRigidBody* b = add(&gate, TriggerPos(i), 0);
        // The gates still produce overlaps and contact points but push nothing, so balls pass
        // through them.
        b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // With 0 substeps Bullet advances by exactly the time given instead of accumulating it, so
    // each call is one 0.02 s step.
    Stats s = Measure([&] { world.stepSimulation(0.02f, 0, 0.02f); });
    int asleep = 0, bodies = 0;
    // Static bodies have an inverse mass of 0 and are left out, so the count covers the 300 balls
    // and 50 boxes.
    for (auto& o : objects)
        if (auto* b = btRigidBody::upcast(o.get()); b && b->getInvMass() > 0)
            ++bodies, asleep += !b->isActive();
    std::printf("bare, %s: %d of %d bodies asleep\n", sameSetup ? "same setup" : "stock shapes",
                asleep, bodies);
    // The objects vector is destroyed before the world, which would otherwise still hold pointers
    // to freed bodies when its destructor walks them.
    for (auto& o : objects) world.removeCollisionObject(o.get());
    return s;
}
}  // namespace

int main() {
    Log::SetEcho(false);
    // Has to run before the callbacks are installed: they are global, so the friction mix would
    // apply to this world too.
    Stats stock = Bare(false);
    // The world installs Bullet's global contact callbacks (seam adjustment, friction mix)
    // that the same-setup bare world uses too.
    PhysicsWorld::Get();
    Stats same = Bare(true);
    Stats comp = Components();
    std::printf("bare Bullet, same setup:   mean %.3f ms  p95 %.3f ms\n", same.mean, same.p95);
    std::printf("bare Bullet, stock shapes: mean %.3f ms  p95 %.3f ms\n", stock.mean, stock.p95);
    std::printf("components:                mean %.3f ms  p95 %.3f ms\n", comp.mean, comp.p95);
    // Ratios of means: 1.15 ms against 1.00 ms just reaches the goal.
    std::printf("ratio components/bare same setup: %.3f (goal <= 1.15)\n", comp.mean / same.mean);
    std::printf("ratio components/bare stock shapes: %.3f\n", comp.mean / stock.mean);
    return 0;
}
