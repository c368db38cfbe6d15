#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

}  // namespace
