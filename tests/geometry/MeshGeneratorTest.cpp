#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "geometry/MeshGenerator.h"
#include "support/LogCapture.h"

using platform::MeshData;
using platform::Vec2;
using platform::Vec3;
using vantu::MeshGenerator;

namespace {

const std::vector<Vec2> kOffsets(6, Vec2{0, 0});
const std::vector<float> kSizes(6, 1.0f);

}  // namespace

TEST(MeshGenerator, DivisionOneLayout) {
    MeshData mesh = MeshGenerator::GenerateCubeBasedSphere("ball", kOffsets, kSizes, 1);
    EXPECT_EQ(mesh.name, "ball");
    ASSERT_EQ(mesh.positions.size(), 54u);
    EXPECT_EQ(mesh.normals.size(), 54u);
    EXPECT_EQ(mesh.uv.size(), 54u);
    EXPECT_EQ(mesh.indices.size(), 48u * 3);
    // Face centres (f, 1, 1) lie exactly on the axes.
    const Vec3 centres[6] = {{-0.5f, 0, 0}, {0.5f, 0, 0},  {0, -0.5f, 0},
                             {0, 0.5f, 0},  {0, 0, -0.5f}, {0, 0, 0.5f}};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(mesh.positions[f * 9 + 4], centres[f]) << f;
    // Corner (0, 0, 0) of face 0 is C - (U + V) / 2 pushed onto the sphere.
    Vec3 corner = platform::Normalize(Vec3{-0.5f, -0.5f, -0.5f});
    EXPECT_EQ(mesh.normals[0], corner);
    EXPECT_EQ(mesh.positions[0], corner * 0.5f);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        EXPECT_NEAR(platform::Length(mesh.positions[i]), 0.5f, 1e-6f);
        EXPECT_EQ(mesh.normals[i] * 0.5f, mesh.positions[i]);
    }
}

TEST(MeshGenerator, TrianglesFaceOutAndCoverTheSphere) {
    for (int division : {1, 3, 8}) {
        MeshData mesh = MeshGenerator::GenerateCubeBasedSphere("s", kOffsets, kSizes, division);
        ASSERT_EQ(mesh.indices.size(), static_cast<size_t>(144 * division * division));
        float area = 0;
        std::set<std::tuple<int, int, int>> seen;
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            int i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
            ASSERT_LT(std::max({i0, i1, i2}), static_cast<int>(mesh.positions.size()));
            Vec3 a = mesh.positions[i0], b = mesh.positions[i1], c = mesh.positions[i2];
            Vec3 n = platform::Cross(b - a, c - a);
            EXPECT_GT(platform::Dot(n, a + b + c), 0) << "triangle " << t / 3;
            area += platform::Length(n) * 0.5f;
            int lo = std::min({i0, i1, i2}), hi = std::max({i0, i1, i2});
            EXPECT_TRUE(seen.insert({lo, i0 + i1 + i2 - lo - hi, hi}).second) << "duplicate";
        }
        // The polyhedron's area approaches the sphere's pi * r^2 * 4 from below.
        const float sphere = platform::kPi;
        EXPECT_LT(area, sphere);
        EXPECT_GT(area, sphere * (division == 1 ? 0.8f : 0.97f));
    }
}

TEST(MeshGenerator, DiagonalsPointToFaceCentre) {
    // With division 1 every triangle of a face touches the face's centre vertex.
    MeshData mesh = MeshGenerator::GenerateCubeBasedSphere("s", kOffsets, kSizes, 1);
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        int face = mesh.indices[t] / 9;
        int centre = face * 9 + 4;
        bool touches = mesh.indices[t] == centre || mesh.indices[t + 1] == centre ||
                       mesh.indices[t + 2] == centre;
        EXPECT_TRUE(touches) << "triangle " << t / 3;
    }
}

TEST(MeshGenerator, FaceUvRectangles) {
    std::vector<Vec2> offsets(6, Vec2{0, 0});
    std::vector<float> sizes(6, 1.0f);
    offsets[2] = {0.5f, 0};
    sizes[2] = 0.25f;
    const int division = 2, N = 4, a = 5;
    MeshData mesh = MeshGenerator::GenerateCubeBasedSphere("s", offsets, sizes, division);
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j <= N; ++j) {
            Vec2 uv = mesh.uv[2 * a * a + i * a + j];
            EXPECT_FLOAT_EQ(uv.x, 0.5f + 0.25f * j / N);
            EXPECT_FLOAT_EQ(uv.y, 0.25f * i / N);
        }
    }
    EXPECT_EQ(mesh.uv[2 * a * a + a * a - 1], Vec2(0.75f, 0.25f));
    EXPECT_EQ(mesh.uv[3 * a * a + a * a - 1], Vec2(1, 1));
}

TEST(MeshGenerator, LargestDivisionFitsSixteenBitIndices) {
    MeshData mesh = MeshGenerator::GenerateCubeBasedSphere("s", kOffsets, kSizes, 51);
    EXPECT_EQ(mesh.positions.size(), 6u * 103 * 103);
    uint16_t top = 0;
    for (uint16_t i : mesh.indices) top = std::max(top, i);
    EXPECT_EQ(top, mesh.positions.size() - 1);
}

TEST(MeshGenerator, BadInputGivesEmptyMeshAndError) {
    struct Case {
        size_t offsets, sizes;
        int division;
    } cases[] = {{6, 6, 0}, {6, 6, 52}, {5, 6, 2}, {6, 7, 2}, {6, 6, -3}};
    for (const Case& c : cases) {
        testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
        MeshData mesh = MeshGenerator::GenerateCubeBasedSphere(
            "bad", std::vector<Vec2>(c.offsets), std::vector<float>(c.sizes, 1.0f), c.division);
        EXPECT_EQ(mesh.name, "bad");
        EXPECT_TRUE(mesh.positions.empty());
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_EQ(log.Count(platform::LogType::Error), 1);
    }
}

TEST(MeshGenerator, SetTriangleWritesAndAdvances) {
    std::vector<uint16_t> idx(6, 0);
    int next = MeshGenerator::SetTriangle(idx, 3, 7, 8, 9);
    EXPECT_EQ(next, 6);
    EXPECT_EQ(idx, (std::vector<uint16_t>{0, 0, 0, 7, 8, 9}));
}
