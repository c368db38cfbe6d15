#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "geometry/RoadFixture.h"
#include "geometry/RoadGenerator.h"
#include "support/MathExpect.h"

using platform::Vec3;
using roadtest::Road;
using vantu::RoadGenerator;

namespace {

constexpr float kFrameTol = 1e-4f;

struct Frame {
    Vec3 x, y, z, center;
    float width = 0, curvature = 0;
    bool ok = false;
};
Frame Query(const RoadGenerator& g, Vec3 p, bool scan = false) {
    Frame f;
    f.ok = scan ? g.GetRoadVectorsScan(f.x, f.y, f.z, f.center, f.width, f.curvature, p)
                : g.GetRoadVectors(f.x, f.y, f.z, f.center, f.width, f.curvature, p);
    return f;
}

struct FactorScope {
    explicit FactorScope(float f) {
        RoadGenerator::SetCurvatureFactorSource([f] { return f; });
    }
    ~FactorScope() { RoadGenerator::SetCurvatureFactorSource(nullptr); }
};

}  // namespace

TEST(RoadGeneratorFrame, AboveTheCentreOfAStraightRoad) {
    Road road(roadtest::Straight(10));
    road.generator->Generate(true);
    Frame f = Query(*road.generator, {0, 1, 40});
    EXPECT_TRUE(f.ok);
    EXPECT_VEC3_NEAR(f.center, {0, 0, 40}, kFrameTol);
    EXPECT_VEC3_NEAR(f.x, {1, 0, 0}, kFrameTol);
    EXPECT_VEC3_NEAR(f.y, {0, 1, 0}, kFrameTol);
    EXPECT_VEC3_NEAR(f.z, {0, 0, 1}, kFrameTol);
    EXPECT_NEAR(f.width, 13, 1e-5);
    EXPECT_EQ(f.curvature, 0);
}

TEST(RoadGeneratorFrame, OffTheRoadOrWithoutCurvesGivesTheDefaultFrame) {
    Road road(roadtest::Straight(10));
    RoadGenerator& g = *road.generator;
    Frame none = Query(g, {3, 2, 40});
    road.generator->Generate(true);
    // Accepted up to one full width from the centre line, not half of it.
    EXPECT_TRUE(Query(g, {12.9f, 0, 40}).ok);
    for (const Frame& f : {none, Query(g, {14, 2, 40}), Query(g, {0, 0, -30})}) {
        EXPECT_FALSE(f.ok);
        EXPECT_EQ(f.z, Vec3(0, 0, 1));
        EXPECT_EQ(f.x, Vec3(1, 0, 0));
        EXPECT_EQ(f.y, Vec3(0, 1, 0));
        EXPECT_EQ(f.width, 13);
        EXPECT_EQ(f.curvature, 0);
    }
    EXPECT_EQ(none.center, Vec3(0, 2, 40));
}

TEST(RoadGeneratorFrame, ClimbingRoadTiltsUpBackwards) {
    std::vector<roadtest::PointSpec> specs;
    for (int i = 0; i < 5; ++i) specs.push_back({{0, i * 5.0f, i * 5.0f}});
    Road road(specs);
    road.generator->Generate(true);
    Frame f = Query(*road.generator, {0, 10.5f, 9.5f});
    ASSERT_TRUE(f.ok);
    EXPECT_VEC3_NEAR(f.z, {0, 0.7071068f, 0.7071068f}, kFrameTol);
    EXPECT_VEC3_NEAR(f.x, {1, 0, 0}, kFrameTol);
    EXPECT_VEC3_NEAR(f.y, {0, 0.7071068f, -0.7071068f}, kFrameTol);
}

TEST(RoadGeneratorFrame, CurvatureFollowsTheFactorSetting) {
    Road road(roadtest::Winding(20, 0));
    road.generator->Generate(true);
    const RoadGenerator& g = *road.generator;
    // Two positions on segment 8, away from its middle.
    Vec3 a = g.routeCurves[8].Evaluate(7.7f) + Vec3{0, 0.5f, 0};
    Vec3 b = g.routeCurves[8].Evaluate(8.3f) + Vec3{0, 0.5f, 0};
    {
        FactorScope zero(0);
        Frame fa = Query(g, a), fb = Query(g, b);
        ASSERT_TRUE(fa.ok && fb.ok);
        float middle = g.routeCurves[8].EvaluateCurvature(8, 0.01f);
        EXPECT_EQ(fa.curvature, middle);
        EXPECT_EQ(fb.curvature, middle);
    }
    FactorScope two(2);
    Frame fa = Query(g, a), fb = Query(g, b);
    EXPECT_NE(fa.curvature, fb.curvature);
    EXPECT_GT(fa.curvature, 0);
}

TEST(RoadGeneratorFrame, FastQueryMatchesTheScanBitForBit) {
    Road road(roadtest::Winding(500, 37));
    road.generator->Generate(true);
    const RoadGenerator& g = *road.generator;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> along(-0.6f, 499.6f);
    std::uniform_real_distribution<float> side(-20, 20);
    std::uniform_real_distribution<float> up(-4, 8);
    int accepted = 0;
    auto same = [](const Frame& a, const Frame& b) {
        return a.ok == b.ok && std::memcmp(&a.x, &b.x, sizeof a.x) == 0 &&
               std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
               std::memcmp(&a.z, &b.z, sizeof a.z) == 0 &&
               std::memcmp(&a.center, &b.center, sizeof a.center) == 0 &&
               std::memcmp(&a.width, &b.width, sizeof a.width) == 0 &&
               std::memcmp(&a.curvature, &b.curvature, sizeof a.curvature) == 0;
    };
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        float t = along(rng);
        int k = std::min(499, std::max(0, static_cast<int>(std::lround(t))));
        Vec3 c, d;
        g.routeCurves[k].Evaluate(c, d, t);
        Vec3 right = platform::RightOf(d);
        Vec3 p = c + right * side(rng) + Vec3{0, up(rng), 0};
        // Some exactly on the centre line and at segment joints, where ties happen.
        if (i % 10 == 0) p = g.routeCurves[k].Evaluate(std::round(t * 2) / 2);
        Frame fast = Query(g, p), scan = Query(g, p, true);
        if (!same(fast, scan) && ++mismatches < 5)
            ADD_FAILURE() << "position " << p.x << " " << p.y << " " << p.z;
        accepted += scan.ok;
    }
    EXPECT_EQ(mismatches, 0);
    // Both outcomes are well represented.
    EXPECT_GT(accepted, 50000);
    EXPECT_LT(accepted, 99000);
}
