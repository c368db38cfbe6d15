#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/physics/PhysicsTestScene.h"

namespace physics_test {
namespace {

// A ball at 25 units/s over a road of small triangles must neither hop at the seams nor lose
// its contact for a single step (one step without support drops it by g·dt², too little for
// a height check alone to see).
TEST(Rolling, BallKeepsToARoadOfSmallTrianglesForTwoHundredUnits) {
    constexpr float kPi = 3.14159265f;
    struct Case {
        const char* name;
        float pitchDegrees;             // the road object tipped about x: downhill along +z
        std::function<float(float)> h;  // height of the mesh along its z
        std::function<float(float)> dh;
    };
    const float k = 2 * kPi / 80;
    const Case cases[] = {
        {"flat", 0, [](float) { return 0.0f; }, [](float) { return 0.0f; }},
        {"downhill", 4, [](float) { return 0.0f; }, [](float) { return 0.0f; }},
        {"hills", 0, [k](float z) { return std::sin(k * z); },
         [k](float z) { return k * std::cos(k * z); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsTestScene t;
        GameObject* road = t.Road(230, 6, 0.5f, c.h);
        const Quat tilt = Euler({c.pitchDegrees, 0, 0});
        road->transform().SetRotation(tilt);
        const Quat untilt = Inverse(tilt);
        // Centre above the surface along its normal, minus the radius.
        auto gap = [&](Vec3 world, float r) {
            Vec3 p = untilt * world;
            return (p.y - c.h(p.z)) / std::sqrt(1 + c.dh(p.z) * c.dh(p.z)) - r;
        };
        const float r = 0.5f;
        Vec3 normal = tilt * Normalize(Vec3{0, 1, -c.dh(0)});
        Vec3 along = tilt * Normalize(Vec3{0, c.dh(0), 1});
        GameObject* ball = t.Sphere("Ball", tilt * Vec3{0.13f, c.h(0), 0} + normal * r, r);
        auto* rb = ball->GetComponent<RigidBody>();
        auto* rec = ball->AddComponent<Recorder>();
        rb->neverSleep = true;
        rb->maxAngularVelocity = 3.4028235e38f;
        rb->SetVelocity(along * 25);
        rb->SetAngularVelocity(Cross(normal, along) * (25 / r));  // rolling, not sliding
        t.Steps(1);
        float worstHeight = 0, worstSeparation = 0;
        int steps = 0, untouched = 0;
        size_t seen = rec->log.size();
        while ((untilt * ball->transform().position()).z < 200 && steps < 1000) {
            t.Steps(1);
            ++steps;
            worstHeight = std::max(worstHeight, std::fabs(gap(ball->transform().position(), r)));
            bool touching = false;
            for (size_t i = seen; i < rec->log.size(); ++i) {
                const Recorder::Entry& e = rec->log[i];
                if (e.other != "Road" || e.kind == "exit") continue;
                touching = true;
                worstSeparation = std::max(worstSeparation, std::fabs(e.separation));
            }
            untouched += !touching;
            seen = rec->log.size();
        }
        EXPECT_GE((untilt * ball->transform().position()).z, 200);
        EXPECT_LE(worstHeight, 0.01f);
        EXPECT_LE(worstSeparation, 0.01f);
        EXPECT_EQ(untouched, 0) << "of " << steps << " steps";
    }
}

}  // namespace
}  // namespace physics_test
