#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "geometry/RoadFixture.h"
#include "geometry/RoadGenerator.h"
#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/LogCapture.h"
#include "support/MathExpect.h"

using platform::GameObject;
using platform::MeshData;
using platform::Vec2;
using platform::Vec3;
using roadtest::PointSpec;
using roadtest::Road;
using vantu::RoadGenerator;
using vantu::RoadPoint;

namespace {

constexpr float kRoadTol = 1e-4f;

std::shared_ptr<MeshData> Floor(const std::vector<RoadPoint*>& pts, int division = 16) {
    return RoadGenerator::GenerateQuadTube("GeneratedFloor", pts, false, false, 0, 10, {0, -5, 0},
                                           division, 1 / 13.0f, 0.02f);
}
std::shared_ptr<MeshData> LeftRail(const std::vector<RoadPoint*>& pts) {
    return RoadGenerator::GenerateQuadTube("GeneratedSideLeft", pts, true, true, 0.52f, 0.24f,
                                           {0.2795f, 0.12f, 0}, 16, 1 / 13.0f, 0.02f);
}

// Curves only: Generate with nothing to attach meshes to would still build them, so the
// pure tests set the curves the way Generate does.
std::vector<RoadPoint*> WithCurves(Road& road) {
    road.generator->Generate(false);
    return road.Collected();
}

}  // namespace

TEST(RoadGenerator, CurvesPassThroughTheEndPoints) {
    Road road(roadtest::Winding(6, 0));
    auto pts = WithCurves(road);
    auto& g = *road.generator;
    ASSERT_EQ(g.routeCurves.size(), 6u);
    ASSERT_EQ(g.widthCurves.size(), 6u);
    EXPECT_VEC3_NEAR(g.routeCurves[0].Evaluate(0), pts[0]->Position(), kRoadTol);
    EXPECT_VEC3_NEAR(g.routeCurves[5].Evaluate(5), pts[5]->Position(), kRoadTol);
    EXPECT_NEAR(g.widthCurves[0].Evaluate(0), pts[0]->Width(), 1e-5);
    EXPECT_NEAR(g.widthCurves[5].Evaluate(5), pts[5]->Width(), 1e-5);
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(pts[k]->PositionCurve);
        EXPECT_EQ(pts[k]->PositionCurve->tCenter(), static_cast<float>(k));
    }
    // Consecutive segments meet.
    EXPECT_VEC3_NEAR(g.routeCurves[2].Evaluate(2.5f), g.routeCurves[3].Evaluate(2.5f), kRoadTol);
}

TEST(RoadGenerator, CollectsActivePointsInTreeOrder) {
    Road road({});
    GameObject* pts = road.points;
    Road::Add(pts, {{0, 0, 0}}, "A");
    RoadPoint* b = Road::Add(pts, {{0, 0, 1}}, "B");
    Road::Add(b->gameObject(), {{0, 0, 2}}, "B1");
    GameObject* group = pts->CreateChild("Group");  // no RoadPoint, children still count
    Road::Add(group, {{0, 0, 3}}, "G1");
    RoadPoint* off = Road::Add(pts, {{0, 0, 9}}, "Off");
    Road::Add(off->gameObject(), {{0, 0, 9}}, "UnderOff");
    off->gameObject()->SetActive(false);
    Road::Add(pts, {{0, 0, 4}}, "C");
    std::vector<std::string> names;
    for (RoadPoint* p : road.Collected()) names.push_back(p->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "B1", "G1", "C"}));
}

TEST(RoadGenerator, TwoPointFloorHasSeventeenRingsAndTwoCaps) {
    Road road(roadtest::Straight(2));
    auto mesh = Floor(WithCurves(road));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name, "GeneratedFloor");
    EXPECT_EQ(mesh->VertexCount(), 136u + 8u);
    EXPECT_EQ(mesh->TriangleCount(), 128u + 4u);
    EXPECT_EQ(mesh->normals.size(), mesh->VertexCount());
    EXPECT_EQ(mesh->tangents.size(), mesh->VertexCount());
    EXPECT_EQ(mesh->uv.size(), mesh->VertexCount());
    for (auto i : mesh->indices) EXPECT_LT(i, mesh->VertexCount());
}

TEST(RoadGenerator, StraightRoadFloorAndRailExtents) {
    Road road(roadtest::Straight(3));
    auto pts = WithCurves(road);
    auto floor = Floor(pts);
    auto rail = LeftRail(pts);
    ASSERT_TRUE(floor && rail);
    Vec3 lo, hi;
    ASSERT_TRUE(floor->Bounds(lo, hi));
    EXPECT_VEC3_NEAR(lo, {-6.5f, -10, 0}, kRoadTol);
    EXPECT_VEC3_NEAR(hi, {6.5f, 0, 20}, kRoadTol);
    ASSERT_TRUE(rail->Bounds(lo, hi));
    EXPECT_VEC3_NEAR(lo, {-6.4805f, 0, 0}, kRoadTol);
    EXPECT_VEC3_NEAR(hi, {-5.9605f, 0.24f, 20}, kRoadTol);

    // Top face: u from −0.5 to 0.5; v is 0.02 per unit, 0 at the first point.
    const auto& uv = floor->uv;
    const auto& pos = floor->positions;
    for (size_t ring = 0; ring * 8 < 8 * 33; ++ring) {
        size_t r = ring * 8;
        EXPECT_NEAR(uv[r].x, -0.5f, 1e-6);
        EXPECT_NEAR(uv[r + 1].x, 0.5f, 1e-6);
        EXPECT_NEAR(uv[r].y, pos[r].z * 0.02f, 1e-5);
    }
    EXPECT_EQ(uv[0].y, 0.0f);
}

TEST(RoadGenerator, RingLayoutNormalsTangentsAndUvs) {
    Road road(roadtest::Straight(2));
    auto mesh = Floor(WithCurves(road));
    ASSERT_TRUE(mesh);
    // The first ring: road along +z, so F = +z, S = +x, U = +y; a = 0.5, h = 10/13.
    const float a = 0.5f, h = 10 / 13.0f;
    const struct {
        Vec3 pos, normal;
        Vec2 uv;
    } want[8] = {
        {{-6.5f, 0, 0}, {0, 1, 0}, {-a, 0}},        {{6.5f, 0, 0}, {0, 1, 0}, {a, 0}},
        {{6.5f, 0, 0}, {1, 0, 0}, {-a, 0}},         {{6.5f, -10, 0}, {1, 0, 0}, {-a - h, 0}},
        {{6.5f, -10, 0}, {0, -1, 0}, {a + h, 0}},   {{-6.5f, -10, 0}, {0, -1, 0}, {-a - h, 0}},
        {{-6.5f, -10, 0}, {-1, 0, 0}, {-a - h, 0}}, {{-6.5f, 0, 0}, {-1, 0, 0}, {-a, 0}},
    };
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        EXPECT_VEC3_NEAR(mesh->positions[j], want[j].pos, kRoadTol);
        EXPECT_VEC3_NEAR(mesh->normals[j], want[j].normal, kRoadTol);
        EXPECT_NEAR(mesh->uv[j].x, want[j].uv.x, 1e-5);
        EXPECT_EQ(mesh->tangents[j], platform::Vec4(0, 0, 1, 1));
    }
    // Side faces run clockwise seen from outside: the top quad's first triangle.
    EXPECT_EQ(mesh->indices[0], 0);
    EXPECT_EQ(mesh->indices[1], 8);
    EXPECT_EQ(mesh->indices[2], 1);
    // Caps: start cap copies TL, TR, BR, BL of ring 0 facing −F, with U as tangent.
    size_t cap = 136;
    for (int j = 0; j < 4; ++j) {
        EXPECT_VEC3_NEAR(mesh->positions[cap + j], mesh->positions[2 * j], kRoadTol);
        EXPECT_VEC3_NEAR(mesh->normals[cap + j], {0, 0, -1}, kRoadTol);
        EXPECT_EQ(mesh->tangents[cap + j], platform::Vec4(0, 1, 0, 1));
        EXPECT_EQ(mesh->uv[cap + j], mesh->uv[2 * j]);
    }
    EXPECT_VEC3_NEAR(mesh->normals[cap + 4], {0, 0, 1}, kRoadTol);
    EXPECT_VEC3_NEAR(mesh->positions[cap + 4], mesh->positions[128], kRoadTol);
    size_t idx = mesh->indices.size() - 12;
    EXPECT_EQ(std::vector<uint16_t>(mesh->indices.begin() + idx, mesh->indices.begin() + idx + 6),
              (std::vector<uint16_t>{136, 137, 138, 138, 139, 136}));
    EXPECT_EQ(std::vector<uint16_t>(mesh->indices.begin() + idx + 6, mesh->indices.end()),
              (std::vector<uint16_t>{140, 142, 141, 143, 142, 140}));
}

TEST(RoadGenerator, EndPointsSplitTheRoadIntoPieces) {
    struct Case {
        std::vector<int> ends;
        size_t rings;
        size_t pieces;
        float secondPieceStartZ;  // z of the first ring after the gap; < 0: none
    } cases[] = {
        // Piece one ends at the middle of point 3, piece two starts at the middle of point 4.
        {{3}, 49 + 49, 2, 40},
        // A second end point right after the first adds nothing.
        {{3, 4}, 49 + 33, 2, 50},
        // An end point before the last: the last adds one ring that belongs to no piece.
        {{6}, 8 + 5 * 16 + 9 + 1, 1, -1},
    };
    for (const Case& c : cases) {
        auto specs = roadtest::Straight(8);
        for (int e : c.ends) specs[e].isEnd = true;
        Road road(specs);
        auto mesh = Floor(WithCurves(road));
        ASSERT_TRUE(mesh);
        SCOPED_TRACE(c.rings);
        EXPECT_EQ(mesh->VertexCount(), c.rings * 8 + c.pieces * 8);
        size_t faces = 0;
        if (c.pieces == 2) {
            size_t second = 49;
            EXPECT_NEAR(mesh->positions[second * 8].z, c.secondPieceStartZ, 1e-4);
            faces = (49 - 1) * 8 + (c.rings - 49 - 1) * 8;
        } else {
            faces = (c.rings - 1 - 1) * 8;
        }
        EXPECT_EQ(mesh->TriangleCount(), faces + c.pieces * 4);
        // Piece one's end cap sits on its last ring, at the middle of point 3 or 6.
        size_t firstEndCap = c.rings * 8 + 4;
        float endZ = c.ends[0] * 10.0f;
        EXPECT_NEAR(mesh->positions[firstEndCap].z, endZ, 1e-4);
    }
}

TEST(RoadGenerator, GenerateBuildsThreeObjectsAndReusesThem) {
    Road road(roadtest::Straight(4));
    RoadGenerator& g = *road.generator;
    g.physicMaterial = std::make_shared<platform::PhysicsMaterial>();
    g.Generate(true);
    ASSERT_TRUE(g.floorRenderer && g.leftSideRenderer && g.rightSideRenderer);
    GameObject* floor = g.floorRenderer->gameObject();
    EXPECT_EQ(floor->name, "GeneratedFloor");
    EXPECT_EQ(floor->parent(), road.root.get());
    EXPECT_EQ(g.leftSideRenderer->gameObject()->name, "GeneratedSideLeft");
    EXPECT_EQ(g.leftSideRenderer->gameObject()->parent(), floor);
    EXPECT_EQ(g.rightSideRenderer->gameObject()->parent(), floor);
    EXPECT_FALSE(road.points->activeSelf());
    auto* collider = floor->GetComponent<platform::MeshCollider>();
    ASSERT_TRUE(collider);
    auto firstMesh = floor->GetComponent<platform::MeshFilter>()->mesh;
    EXPECT_EQ(collider->mesh(), firstMesh);
    EXPECT_EQ(collider->material, g.physicMaterial);

    // Again without a physics material: same objects, new meshes, no colliders.
    road.points->SetActive(true);
    platform::MeshRenderer* before[3] = {g.floorRenderer, g.leftSideRenderer, g.rightSideRenderer};
    g.physicMaterial = nullptr;
    g.Generate(false);
    platform::MeshRenderer* after[3] = {g.floorRenderer, g.leftSideRenderer, g.rightSideRenderer};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(before[i], after[i]);
        EXPECT_FALSE(after[i]->gameObject()->GetComponent<platform::MeshCollider>());
    }
    EXPECT_NE(floor->GetComponent<platform::MeshFilter>()->mesh, firstMesh);
    EXPECT_EQ(floor->childCount(), 2);
    EXPECT_EQ(road.root->childCount(), 2);  // Points and GeneratedFloor
}

TEST(RoadGenerator, TooFewPointsStopsAndLeavesRenderersUntouched) {
    Road road(roadtest::Straight(3));
    RoadGenerator& g = *road.generator;
    g.Generate(false);
    auto mesh = g.floorRenderer->gameObject()->GetComponent<platform::MeshFilter>()->mesh;
    road.points->child(1)->SetActive(false);
    road.points->child(2)->SetActive(false);
    testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
    g.Generate(true);
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "at least two road points"));
    EXPECT_TRUE(g.routeCurves.empty());
    EXPECT_TRUE(g.widthCurves.empty());
    EXPECT_EQ(g.floorRenderer->gameObject()->GetComponent<platform::MeshFilter>()->mesh, mesh);
    EXPECT_TRUE(road.points->activeSelf());
    Vec3 x, y, z, c;
    float w, k;
    EXPECT_FALSE(g.GetRoadVectors(x, y, z, c, w, k, {0, 1, 5}));
}

TEST(RoadGenerator, NonFinitePointIsRejectedByName) {
    auto specs = roadtest::Straight(4);
    specs[1].width = std::nanf("");
    specs[2].position.x = std::nanf("");
    Road road(specs);
    testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
    road.generator->Generate(false);
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "\"P1\""));
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "\"P2\""));
    ASSERT_EQ(road.generator->routeCurves.size(), 2u);
    const auto& mesh =
        road.generator->floorRenderer->gameObject()->GetComponent<platform::MeshFilter>()->mesh;
    for (Vec3 p : mesh->positions) EXPECT_TRUE(platform::IsFinite(p));
}

// Rings are 8 vertices each from the start; the caps' vertices follow all of them.
TEST(RoadGenerator, DrawnTubeKeepsToTheColliderWithFewerRings) {
    struct Case {
        const char* name;
        std::vector<PointSpec> specs;
        size_t pieces;
        size_t drawnTriangles;  // 0: only fewer than the collider's
    } cases[] = {
        // 49 rings: from ring 0 every 16th, one point's length, is kept; three runs and caps.
        {"straight", roadtest::Straight(4), 1, 3 * 8 + 4},
        {"winding", roadtest::Winding(40, 0), 1, 0},
        {"winding with gaps", roadtest::Winding(40, 9), 5, 0},
    };
    using Tri = std::array<uint16_t, 3>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road road(c.specs);
        auto mesh = Floor(WithCurves(road));
        ASSERT_TRUE(mesh);
        ASSERT_FALSE(mesh->drawIndices.empty());
        if (c.drawnTriangles) {
            EXPECT_EQ(mesh->drawIndices.size() / 3, c.drawnTriangles);
        }
        EXPECT_LT(mesh->drawIndices.size(), mesh->indices.size());
        const size_t ringVertices = mesh->VertexCount() - 8 * c.pieces;
        auto capsOf = [&](const std::vector<uint16_t>& idx) {
            std::vector<Tri> caps;
            for (size_t i = 0; i + 2 < idx.size(); i += 3)
                if (idx[i] >= ringVertices) caps.push_back({idx[i], idx[i + 1], idx[i + 2]});
            std::sort(caps.begin(), caps.end());
            return caps;
        };
        EXPECT_EQ(capsOf(mesh->drawIndices), capsOf(mesh->indices));
        EXPECT_EQ(capsOf(mesh->drawIndices).size(), 4 * c.pieces);
        // Each drawn quad runs from one kept ring to a later one of its piece; the rings
        // between lie on that run, and every ring the collider joins to another is covered.
        std::set<std::pair<int, int>> runs;
        for (size_t i = 0; i + 2 < mesh->drawIndices.size(); i += 3) {
            int lo = 1 << 30, hi = -1;
            for (int k = 0; k < 3; ++k)
                if (mesh->drawIndices[i + k] < ringVertices) {
                    lo = std::min(lo, mesh->drawIndices[i + k] / 8);
                    hi = std::max(hi, mesh->drawIndices[i + k] / 8);
                }
            if (hi > lo) runs.insert({lo, hi});
        }
        std::set<int> covered;
        for (auto [a, b] : runs) {
            EXPECT_LE(b - a, 16);
            for (int i = a; i <= b; ++i) covered.insert(i);
            for (int i = a + 1; i < b; ++i)
                for (int j = 0; j < 8; ++j) {
                    float f = static_cast<float>(i - a) / static_cast<float>(b - a);
                    Vec3 pa = mesh->positions[a * 8 + j], pb = mesh->positions[b * 8 + j];
                    EXPECT_LE(platform::Distance(pa + (pb - pa) * f, mesh->positions[i * 8 + j]),
                              0.0201f)
                        << "ring " << i << " between " << a << " and " << b;
                }
        }
        for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3)
            if (mesh->indices[i] < ringVertices) {
                EXPECT_TRUE(covered.count(mesh->indices[i] / 8)) << mesh->indices[i] / 8;
            }
    }
}

TEST(RoadGenerator, TubePastTheIndexLimitIsRefused) {
    // 513 points: 8 + 511·16 + 9 rings = 65,544 ring vertices.
    Road road(roadtest::Straight(513, 2));
    auto pts = WithCurves(road);
    testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
    EXPECT_FALSE(Floor(pts));
    EXPECT_TRUE(log.Contains(platform::LogType::Error, "65536"));
    // 500 points fit.
    pts.resize(500);
    EXPECT_TRUE(Floor(pts));
}

TEST(RoadGenerator, DegenerateCurvesCollapseWithoutFailing) {
    const std::vector<std::vector<PointSpec>> roads = {
        {{{1, 2, 3}}, {{1, 2, 3}}, {{1, 2, 3}}},   // coincident points: zero tangents
        {{{0, 0, 0}}, {{0, 5, 0}}, {{0, 10, 0}}},  // a vertical road: no right vector
    };
    for (const auto& specs : roads) {
        Road road(specs);
        auto mesh = Floor(WithCurves(road));
        ASSERT_TRUE(mesh);
        for (Vec3 p : mesh->positions) EXPECT_TRUE(platform::IsFinite(p));
        Vec3 x, y, z, c;
        float w, k;
        road.generator->GetRoadVectors(x, y, z, c, w, k, specs[1].position);
        EXPECT_TRUE(platform::IsFinite(x) && platform::IsFinite(y) && platform::IsFinite(z));
        EXPECT_TRUE(std::isfinite(k));
    }
}
