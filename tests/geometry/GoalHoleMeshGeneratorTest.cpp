/*
 * Checks the generated mesh of a block with a bowl-shaped hole in its top face. The vertices come
 * in a fixed order, which the index arithmetic here relies on: 24 block corners, the rim, the
 * bowl's bottom vertex, then the bowl's rings from the bottom up. The tests go from the exact
 * layout of the smallest mesh to properties that hold for finer ones, and end with rejected sizes
 * and the index helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/GoalHoleMeshGenerator.h"
#include "support/LogCapture.h"
#include "support/MathExpect.h"

using platform::MeshData;
using platform::Vec2;
using platform::Vec3;
using vantu::GoalHoleMeshGenerator;

namespace {

constexpr float kTol = 1e-5f;

// Front faces are clockwise from outside, so in this left-handed world the cross product of
// the first two edges points along the face's outward normal.
void ExpectFrontFacesAlongNormals(const MeshData& mesh) {
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        size_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        // Checked before the positions are read, so a bad index ends the helper instead of reading
        // past the vector.
        ASSERT_LT(std::max({i0, i1, i2}), mesh.positions.size());
        Vec3 n = platform::Cross(mesh.positions[i1] - mesh.positions[i0],
                                 mesh.positions[i2] - mesh.positions[i0]);
        // The sum is enough, since only the sign of the dot product counts. Using all three
        // corners also suits the bowl, where the normals differ from corner to corner.
        Vec3 avg = mesh.normals[i0] + mesh.normals[i1] + mesh.normals[i2];
        EXPECT_GT(platform::Dot(n, avg), 0) << "triangle " << t / 3;
    }
}

}  // namespace

TEST(GoalHoleMeshGenerator, SmallestMeshLayout) {
    MeshData mesh = GoalHoleMeshGenerator::Generate("hole", 2, 1, 0.5f, 0.5f, 1, 1);
    EXPECT_EQ(mesh.name, "hole");
    // 24 corners + 4 rim vertices + 1 bottom vertex + one ring of 4 = 33.
    ASSERT_EQ(mesh.positions.size(), 33u);
    EXPECT_EQ(mesh.normals.size(), 33u);
    EXPECT_EQ(mesh.uv.size(), 33u);
    EXPECT_TRUE(mesh.tangents.empty());
    EXPECT_EQ(mesh.indices.size(), 22u * 3);

    // Block corners, a few rows of the layout.
    EXPECT_VEC3_NEAR(mesh.positions[0], {-1, 0.5f, 1}, kTol);
    EXPECT_VEC3_NEAR(mesh.positions[7], {1, -0.5f, -1}, kTol);
    EXPECT_VEC3_NEAR(mesh.positions[16], {-1, -0.5f, -1}, kTol);
    EXPECT_VEC3_NEAR(mesh.positions[23], {-1, 0.5f, -1}, kTol);
    EXPECT_EQ(mesh.normals[5], Vec3(1, 0, 0));
    EXPECT_EQ(mesh.normals[9], Vec3(0, 0, -1));
    EXPECT_EQ(mesh.normals[18], Vec3(0, -1, 0));
    EXPECT_EQ(mesh.uv[1], Vec2(0.625f, 0.5f));
    EXPECT_EQ(mesh.uv[2], Vec2(0.375f, 0.5f));
    EXPECT_EQ(mesh.uv[19], Vec2(0.375f, 0.5f));

    // Rim runs +z, +x, -z, -x; bowl bottom, then one ring.
    const Vec3 rim[] = {{0, 0.5f, 0.5f}, {0.5f, 0.5f, 0}, {0, 0.5f, -0.5f}, {-0.5f, 0.5f, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(mesh.positions[24 + i], rim[i], kTol);
    EXPECT_VEC3_NEAR(mesh.positions[28], {0, 0, 0}, kTol);
    EXPECT_EQ(mesh.uv[24], Vec2(0.09375f, 0.5f));
    EXPECT_EQ(mesh.uv[30], Vec2(0.3137255f, 0.5f));

    // Top edge triangles and the first fans, as laid out.
    const uint16_t head[] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.indices[i], head[i]);
    // The first four triangles tie each edge of the top face to one rim vertex; the fifth begins
    // the fans that join a corner to two neighbouring rim vertices.
    const uint16_t top[] = {20, 21, 24, 21, 22, 25, 22, 23, 26, 23, 20, 27, 20, 24, 27};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(mesh.indices[30 + i], top[i]) << i;
    ExpectFrontFacesAlongNormals(mesh);
}

TEST(GoalHoleMeshGenerator, RingsAreTurnedQuartersAndFacesPointOut) {
    struct Case {
        float xz, y, r, d;
        int n, m;
    } cases[] = {{2, 1, 0.5f, 0.5f, 3, 4}, {3, 2, 1.0f, 0.4f, 5, 2}, {1, 1, 0.3f, 0.42f, 2, 6}};
    for (const Case& c : cases) {
        MeshData mesh = GoalHoleMeshGenerator::Generate("h", c.xz, c.y, c.r, c.d, c.n, c.m);
        // Here n counts the vertices in a quarter and m the bowl rings. The first case has rings
        // of 12 and 25 + 12 * 5 = 85 vertices; the 1 in 25 is the bottom vertex.
        const int ring = 4 * c.n;
        ASSERT_EQ(mesh.positions.size(), static_cast<size_t>(25 + ring * (c.m + 1)));
        EXPECT_EQ(mesh.indices.size(),
                  static_cast<size_t>(3 * (14 + 2 * ring + 2 * ring * (c.m - 1))));
        ExpectFrontFacesAlongNormals(mesh);
        // Each later quarter is the one before turned (x, y, z) -> (z, y, -x), bit for bit.
        const int S = 24 + ring;
        for (int start : {24, S + 1, S + 1 + (c.m - 1) * ring}) {
            for (int q = 1; q < 4; ++q) {
                for (int i = 0; i < c.n; ++i) {
                    Vec3 prev = mesh.positions[start + (q - 1) * c.n + i];
                    EXPECT_EQ(mesh.positions[start + q * c.n + i], Vec3(prev.z, prev.y, -prev.x));
                }
            }
        }
        // Bowl normals are unit vectors towards the sphere's centre.
        const float R = c.r * c.r / c.d;
        const Vec3 centre{0, c.y * 0.5f - c.d + R, 0};
        for (int k = S + 1; k < static_cast<int>(mesh.positions.size()); ++k) {
            EXPECT_VEC3_NEAR(mesh.normals[k], platform::Normalize(centre - mesh.positions[k]),
                             1e-4f);
            EXPECT_NEAR(platform::Distance(mesh.positions[k], centre), R, 1e-4f);
        }
        // The top ring reaches the top face.
        EXPECT_NEAR(mesh.positions[S + 1 + (c.m - 1) * ring].y, c.y * 0.5f, 1e-5f);
    }
}

TEST(GoalHoleMeshGenerator, HemisphereTopRingMeetsRim) {
    MeshData mesh = GoalHoleMeshGenerator::Generate("h", 2, 1, 0.5f, 0.5f, 4, 3);
    const int ring = 16;
    // Skips the corners, the rim, the bottom vertex and the two lower rings: 24 + 16 + 1 + 32 =
    // 73. With r = d the sphere's centre lies level with the top face, so its widest circle falls
    // on the rim.
    const int top = 24 + ring + 1 + 2 * ring;
    for (int k = 0; k < ring; ++k)
        EXPECT_VEC3_NEAR(mesh.positions[top + k], mesh.positions[24 + k], kTol);
    EXPECT_VEC3_NEAR(mesh.positions[24 + ring], {0, 0, 0}, kTol);
}

TEST(GoalHoleMeshGenerator, BadSizesGiveEmptyMeshAndError) {
    struct Case {
        float r, d;
        int n, m;
    } cases[] = {
        {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 0},     {0.5f, 0, 2, 2},   {0, 0.5f, 2, 2},
        {0.5f, 0.8f, 2, 2}, {0.5f, 0.5f, 100, 200}, {0.5f, NAN, 2, 2},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of one error is not mixed with earlier cases.
        testsupport::LogCapture log(testsupport::LogCapture::kQuiet);
        MeshData mesh = GoalHoleMeshGenerator::Generate("bad", 2, 1, c.r, c.d, c.n, c.m);
        EXPECT_EQ(mesh.name, "bad");
        EXPECT_TRUE(mesh.positions.empty());
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_EQ(log.Count(platform::LogType::Error), 1) << c.n << " " << c.m << " " << c.d;
    }
    // The deepest hole the sphere allows still builds.
    MeshData deepest = GoalHoleMeshGenerator::Generate("ok", 2, 1, 0.5f, 0.7f, 2, 2);
    EXPECT_EQ(deepest.positions.size(), 25u + 8 * 3);
}

TEST(GoalHoleMeshGenerator, QuadIndices) {
    std::vector<uint16_t> idx;
    // The quad is split along the diagonal from its first to its third corner, and both helpers
    // append to what the vector already holds.
    GoalHoleMeshGenerator::AddQuadIndices(idx, 4, 5, 6, 7);
    GoalHoleMeshGenerator::AddTriangleIndices(idx, 1, 2, 3);
    EXPECT_EQ(idx, (std::vector<uint16_t>{4, 5, 6, 6, 7, 4, 1, 2, 3}));
}
