/*
 * Builds the mesh of a block with a hole in its top as vertices first and triangles after.
 * Generate checks the sizes, then appends sides, bottom, top corners, rim and bowl rings in a
 * fixed order, and the index code at the end relies on the resulting positions. Rings are computed
 * for a quarter circle and completed by CompleteRing. Changing what is appended, or when, means
 * changing the vertex count and the indices too.
 */
#include "geometry/GoalHoleMeshGenerator.h"

#include <cmath>

#include "platform/core/Log.h"

namespace vantu {

using platform::Vec2;
using platform::Vec3;

namespace {

// Appends three copies of the last n points (and normals), each turned 90 degrees about y.
void CompleteRing(std::vector<Vec3>& positions, std::vector<Vec3>& normals, std::vector<Vec2>& uvs,
                  int n) {
    // (x, z) becomes (z, -x), which takes the +z axis to +x, the direction in which the quarter
    // ring runs.
    auto turn = [](Vec3 v) { return Vec3{v.z, v.y, -v.x}; };
    for (int copy = 0; copy < 3; ++copy) {
        // Recomputed per copy, so each copy turns the previous quarter and the turns add up to 90,
        // 180 and 270 degrees.
        size_t from = positions.size() - static_cast<size_t>(n);
        for (int i = 0; i < n; ++i) {
            positions.push_back(turn(positions[from + static_cast<size_t>(i)]));
            normals.push_back(turn(normals[from + static_cast<size_t>(i)]));
            uvs.push_back(uvs[from + static_cast<size_t>(i)]);
        }
    }
}

}  // namespace

// The cast keeps just the low 16 bits, so callers must pass indices that fit; Generate checks its
// vertex count beforehand.
void GoalHoleMeshGenerator::AddTriangleIndices(std::vector<uint16_t>& indices, int i0, int i1,
                                               int i2) {
    indices.push_back(static_cast<uint16_t>(i0));
    indices.push_back(static_cast<uint16_t>(i1));
    indices.push_back(static_cast<uint16_t>(i2));
}

// Splits along the i0-i2 diagonal; both triangles keep the turning direction of the four corners.
void GoalHoleMeshGenerator::AddQuadIndices(std::vector<uint16_t>& indices, int i0, int i1, int i2,
                                           int i3) {
    AddTriangleIndices(indices, i0, i1, i2);
    AddTriangleIndices(indices, i2, i3, i0);
}

platform::MeshData GoalHoleMeshGenerator::Generate(const std::string& name, float xzSize,
                                                   float ySize, float holeRadius, float holeDepth,
                                                   int xzDiv, int yDiv) {
    platform::MeshData mesh;
    mesh.name = name;
    const int n = xzDiv;
    const int m = yDiv;
    const float r = holeRadius;
    const float d = holeDepth;
    // The checks run before any vertex is appended, so the mesh returned here holds no geometry.
    auto fail = [&](const std::string& why) {
        platform::Log::Error("GoalHoleMeshGenerator: " + why + " (mesh " + name + ")");
        return mesh;
    };
    if (n < 1 || m < 1) return fail("xzDiv and yDiv must be at least 1");
    // Counted in 64 bits so huge divisions cannot wrap before the check.
    long long vertexCount = 25 + 4LL * n * (m + 1LL);
    // The count is 24 block vertices, one bowl bottom, one rim and yDiv bowl rings of 4 * xzDiv:
    // for 8 and 4 that is 25 + 32 * 5 = 185.
    if (vertexCount > static_cast<long long>(platform::MeshData::kMaxVertices))
        return fail("too many vertices for 16-bit indices: " + std::to_string(vertexCount));
    // Written as a negated comparison so that NaN is rejected as well.
    if (!(r > 0) || !(d > 0)) return fail("holeRadius and holeDepth must be positive");
    const float R = r * r / d;
    // Equals 1 - (d / r)², so it stays at or above -1, where acos is defined, as long as d is at
    // most sqrt(2) * r.
    const float cosAlpha = (R - d) / R;
    if (!(cosAlpha >= -1.0f)) return fail("holeDepth deeper than sqrt(2) * holeRadius");
    const float alpha = std::acos(cosAlpha);

    const float h = xzSize * 0.5f;
    const float yh = ySize * 0.5f;
    auto& pos = mesh.positions;
    auto& nor = mesh.normals;
    auto& uv = mesh.uv;
    pos.reserve(static_cast<size_t>(vertexCount));
    nor.reserve(static_cast<size_t>(vertexCount));
    uv.reserve(static_cast<size_t>(vertexCount));

    const Vec2 upperSide{0.625f, 0.5f};
    const Vec2 lowerSide{0.375f, 0.5f};
    // Corners a and b must be the upper ones to match the uv order, and the corners run so that (b
    // - a) x (c - a) points along the normal. Sides share no vertices, which keeps the block's
    // edges sharp.
    auto side = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 e, Vec3 normal) {
        for (Vec3 p : {a, b, c, e}) {
            pos.push_back(p);
            nor.push_back(normal);
        }
        uv.insert(uv.end(), {upperSide, upperSide, lowerSide, lowerSide});
    };
    side({-h, yh, h}, {-h, yh, -h}, {-h, -yh, -h}, {-h, -yh, h}, {-1, 0, 0});
    side({h, yh, -h}, {h, yh, h}, {h, -yh, h}, {h, -yh, -h}, {1, 0, 0});
    side({-h, yh, -h}, {h, yh, -h}, {h, -yh, -h}, {-h, -yh, -h}, {0, 0, -1});
    side({h, yh, h}, {-h, yh, h}, {-h, -yh, h}, {h, -yh, h}, {0, 0, 1});
    for (Vec3 p : {Vec3{-h, -yh, -h}, Vec3{h, -yh, -h}, Vec3{h, -yh, h}, Vec3{-h, -yh, h}}) {
        pos.push_back(p);
        nor.push_back({0, -1, 0});
        uv.push_back(lowerSide);
    }
    // Vertices 20 to 23, the top corners, go round in the same direction as the rim, so corner 20
    // + c can be paired with a quarter of it.
    for (Vec3 p : {Vec3{-h, yh, h}, Vec3{h, yh, h}, Vec3{h, yh, -h}, Vec3{-h, yh, -h}}) {
        pos.push_back(p);
        nor.push_back({0, 1, 0});
        uv.push_back(upperSide);
    }

    // Runs from 90 degrees down towards 0 without reaching it; that end point is the first point
    // of the next quarter, so no rim point is doubled.
    auto theta = [&](int i) {
        return platform::kPi / 2 -
               static_cast<float>(i) * (platform::kPi / 2) / static_cast<float>(n);
    };
    const Vec2 rimUv{0.625f - 2.125f * (h - r) / xzSize, 0.5f};
    for (int i = 0; i < n; ++i) {
        float t = theta(i);
        pos.push_back({r * std::cos(t), yh, r * std::sin(t)});
        nor.push_back({0, 1, 0});
        uv.push_back(rimUv);
    }
    CompleteRing(pos, nor, uv, n);

    const Vec2 bowlUv{0.3137255f, 0.5f};
    // Index of the bowl's lowest point, after 24 block vertices and the 4 * n rim vertices. Bowl
    // ring s starts at S + 1 + (s - 1) * 4n.
    const int S = 24 + 4 * n;
    pos.push_back({0, yh - d, 0});
    nor.push_back({0, 1, 0});
    uv.push_back(bowlUv);
    // Lies R above the lowest point, so bowl points are R away from it and (centre - p) / R is a
    // unit normal facing into the hollow.
    const Vec3 centre{0, yh - d + R, 0};
    for (int s = 1; s <= m; ++s) {
        // Starts at s = 1 because phi = 0 is the single bottom vertex; at s = m the height works
        // out to yh, the block's top.
        float phi = alpha * static_cast<float>(s) / static_cast<float>(m);
        for (int i = 0; i < n; ++i) {
            float t = theta(i);
            Vec3 p{R * std::sin(phi) * std::cos(t), yh - d + R - R * std::cos(phi),
                   R * std::sin(phi) * std::sin(t)};
            pos.push_back(p);
            nor.push_back((centre - p) / R);
            uv.push_back(bowlUv);
        }
        CompleteRing(pos, nor, uv, n);
    }

    auto& idx = mesh.indices;
    const int ring = 4 * n;
    // Four sides and the bottom, as five quads of consecutive vertices.
    for (int k = 0; k <= 16; k += 4) AddQuadIndices(idx, k, k + 1, k + 2, k + 3);
    // The top face around the hole: these four triangles join each block edge to the rim point
    // facing its middle.
    AddTriangleIndices(idx, 20, 21, 24);
    AddTriangleIndices(idx, 21, 22, 24 + n);
    AddTriangleIndices(idx, 22, 23, 24 + 2 * n);
    AddTriangleIndices(idx, 23, 20, 24 + 3 * n);
    // Fills the corners with fans of n triangles. Corner 20 faces the last quarter of the rim,
    // hence the start at 3n; the modulo brings later quarters back to the rim's beginning.
    for (int c = 0; c < 4; ++c)
        for (int q = (3 + c) * n; q < (4 + c) * n; ++q)
            AddTriangleIndices(idx, 20 + c, 24 + (q + 1) % ring, 24 + q % ring);
    // Fan from the bottom vertex to the first ring; at k = ring the modulo returns to S + 1 and
    // closes it.
    for (int k = 1; k <= ring; ++k) AddTriangleIndices(idx, S, S + k, S + 1 + (k % ring));
    // Joins ring s, starting at a, to ring s + 1, starting at b, with two triangles per step. With
    // yDiv = 1 there is one ring and the fan alone forms the bowl.
    for (int s = 1; s < m; ++s) {
        int a = S + 1 + (s - 1) * ring;
        int b = a + ring;
        for (int k = 1; k <= ring; ++k) {
            AddTriangleIndices(idx, b + k - 1, b + (k % ring), a + (k % ring));
            AddTriangleIndices(idx, a + (k % ring), a + k - 1, b + k - 1);
        }
    }
    mesh.Touch();
    return mesh;
}

}  // namespace vantu
