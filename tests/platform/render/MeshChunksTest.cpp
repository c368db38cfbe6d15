#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/render/MeshChunks.h"

using namespace platform;

namespace {

// A flat strip along +z of `rows` quads, one unit each.
MeshData Strip(int rows) {
    MeshData m;
    for (int j = 0; j <= rows; ++j) {
        m.positions.push_back({0, 0, static_cast<float>(j)});
        m.positions.push_back({1, 0, static_cast<float>(j)});
    }
    for (int j = 0; j < rows; ++j) {
        uint16_t a = static_cast<uint16_t>(j * 2);
        m.indices.insert(m.indices.end(),
                         {a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 1),
                          static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                          static_cast<uint16_t>(a + 3)});
    }
    return m;
}

std::vector<std::array<uint16_t, 3>> Triangles(const std::vector<uint16_t>& idx) {
    std::vector<std::array<uint16_t, 3>> t;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) t.push_back({idx[i], idx[i + 1], idx[i + 2]});
    std::sort(t.begin(), t.end());
    return t;
}

TEST(MeshChunks, EveryTriangleOnceInCompactBoundedChunks) {
    MeshData m = Strip(1000);
    MeshChunks c = MeshChunks::Build(m, 128);
    EXPECT_EQ(Triangles(c.indices), Triangles(m.indices));
    ASSERT_GE(c.chunks.size(), 2000u / 128);
    uint32_t next = 0;
    for (const auto& ch : c.chunks) {
        EXPECT_EQ(ch.firstIndex, next);  // chunks tile the index list in order
        next += ch.indexCount;
        EXPECT_LE(ch.indexCount, 128u * 3);
        // A chunk of a long strip is short, not a slice across all of it.
        EXPECT_LT(ch.radius, 50.0f);
        for (uint32_t i = ch.firstIndex; i < ch.firstIndex + ch.indexCount; ++i) {
            uint16_t v = c.indices[i];
            EXPECT_GE(v, ch.minVertex);
            EXPECT_LE(v, ch.maxVertex);
            EXPECT_LE(Distance(m.positions[v], ch.center), ch.radius + 1e-4f);
            for (int a = 0; a < 3; ++a)
                EXPECT_LE(std::fabs(m.positions[v][a] - ch.center[a]), ch.halfSize[a] + 1e-4f);
        }
    }
    EXPECT_EQ(next, c.indices.size());
}

TEST(MeshChunks, SmallMeshIsOneChunkAndBadTrianglesAreDropped) {
    MeshData m = Strip(4);
    m.indices.insert(m.indices.end(), {0, 1, 99});
    MeshChunks c = MeshChunks::Build(m, 64);
    ASSERT_EQ(c.chunks.size(), 1u);
    EXPECT_EQ(c.chunks[0].indexCount, 8u * 3);
    EXPECT_EQ(c.indices.size(), 8u * 3);
    EXPECT_TRUE(MeshChunks::Build(MeshData{}, 64).chunks.empty());
}

TEST(MeshChunks, ChunksHoldTheDrawnTrianglesWhenAMeshHasThem) {
    // Drawn: one quad per two rows, over the same vertices.
    MeshData m = Strip(8);
    for (uint16_t a = 0; a < 16; a += 4)
        m.drawIndices.insert(m.drawIndices.end(),
                             {a, static_cast<uint16_t>(a + 4), static_cast<uint16_t>(a + 1),
                              static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 4),
                              static_cast<uint16_t>(a + 5)});
    MeshChunks c = MeshChunks::Build(m, 64);
    EXPECT_EQ(Triangles(c.indices), Triangles(m.drawIndices));
    ASSERT_EQ(c.chunks.size(), 1u);
    EXPECT_EQ(c.chunks[0].maxVertex, 17);
}

// A closed slab along +z, `rows` units long, 2 wide and 0.5 thick, each face with its own
// vertices; triangles clockwise seen from outside, as MeshData wants them.
MeshData Slab(int rows) {
    MeshData m;
    // Corners of the cross-section, counter-clockwise seen from -z.
    const Vec2 corner[4] = {{-1, 0}, {1, 0}, {1, 0.5f}, {-1, 0.5f}};
    for (int face = 0; face < 4; ++face) {
        Vec2 a = corner[face], b = corner[(face + 1) % 4];
        uint16_t base = static_cast<uint16_t>(m.positions.size());
        for (int j = 0; j <= rows; ++j) {
            m.positions.push_back({a.x, a.y, static_cast<float>(j)});
            m.positions.push_back({b.x, b.y, static_cast<float>(j)});
        }
        for (int j = 0; j < rows; ++j) {
            uint16_t p = static_cast<uint16_t>(base + j * 2), q = p + 1,
                     r = static_cast<uint16_t>(p + 2), t = r + 1;
            m.indices.insert(m.indices.end(), {p, q, r, q, t, r});
        }
    }
    m.RecalculateNormals();
    return m;
}

TEST(MeshChunks, PartsSeenFromBehindAreAllBackFacesAndSomeAreFound) {
    MeshData m = Slab(400);
    MeshChunks c = MeshChunks::Build(m, 100);
    EXPECT_EQ(Triangles(c.indices), Triangles(m.indices));
    // Each face's vertex normals point out of the slab: the faces' own sense of "outside".
    auto backFacing = [&](uint32_t i, Vec3 eye) {
        uint16_t a = c.indices[i], b = c.indices[i + 1], d = c.indices[i + 2];
        Vec3 n = m.normals[a];
        for (uint16_t v : {a, b, d})
            if (Dot(n, eye - m.positions[v]) >= 0) return false;
        return true;
    };
    const Vec3 eyes[] = {{0, 8, -5}, {0, -6, 30}, {9, 0.2f, 200}, {-3, 4, 410}, {0.5f, 1, 100}};
    for (Vec3 eye : eyes) {
        size_t skipped = 0;
        for (const auto& ch : c.chunks) {
            if (!ch.FacesAwayFrom(eye)) continue;
            ++skipped;
            for (uint32_t i = ch.firstIndex; i < ch.firstIndex + ch.indexCount; i += 3)
                ASSERT_TRUE(backFacing(i, eye)) << eye.x << " " << eye.y << " " << eye.z;
        }
        // From outside a box at least one of its faces is seen from behind.
        EXPECT_GT(skipped, 0u) << eye.x << " " << eye.y << " " << eye.z;
    }
    // A light from above: the bottom faces away from it, the top does not.
    size_t along = 0;
    for (const auto& ch : c.chunks)
        if (ch.FacesAlong({0, -1, 0})) {
            ++along;
            EXPECT_LT(ch.axis.y, -0.99f);
        }
    EXPECT_GT(along, 0u);
}

TEST(MeshChunks, DegenerateTrianglesNeverCountAsFacingAway) {
    MeshData m = Strip(4);
    m.indices.insert(m.indices.end(), {0, 0, 1});
    MeshChunks c = MeshChunks::Build(m, 64);
    ASSERT_EQ(c.chunks.size(), 2u);
    for (const auto& ch : c.chunks)
        if (ch.indexCount == 3) {
            EXPECT_FALSE(ch.FacesAwayFrom({0, -5, 0}));
            EXPECT_FALSE(ch.FacesAlong({0, 1, 0}));
        }
}

}  // namespace

// The shadow pass weighs drawing a long mesh by the area its parts cover seen from the light.
TEST(MeshChunks, AreaNormalIsEachChunksAreaAlongItsFacing) {
    MeshData m = Strip(300);
    MeshChunks c = MeshChunks::Build(m, 64);
    ASSERT_GT(c.chunks.size(), 1u);
    Vec3 total{};
    for (const MeshChunks::Chunk& ch : c.chunks) {
        // Half a unit quad per triangle, all facing +y.
        EXPECT_NEAR(ch.areaNormal.y, ch.indexCount / 3 * 0.5f, 1e-3f);
        EXPECT_NEAR(ch.areaNormal.x, 0, 1e-4f);
        EXPECT_NEAR(ch.areaNormal.z, 0, 1e-4f);
        total += ch.areaNormal;
    }
    EXPECT_NEAR(total.y, 300, 1e-2f);
}
