#pragma once
// A mesh handed to the renderer and the physics layer: 16-bit indices, so at most
// 65,536 vertices; front faces are clockwise seen from outside.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

struct MeshData {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;
    std::vector<Vec2> uv;
    std::vector<uint16_t> indices;
    // When set, what the renderer draws in place of `indices`: the same surface within a
    // small tolerance in fewer triangles (a road drops rings where it runs straight, since
    // software GL pays for every thin sliver). Colliders keep `indices`.
    std::vector<uint16_t> drawIndices;
    // Bumped on every change so the renderer and colliders know to re-upload.
    uint32_t version = 0;

    static constexpr size_t kMaxVertices = 65536;
    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
    const std::vector<uint16_t>& DrawnIndices() const {
        return drawIndices.empty() ? indices : drawIndices;
    }
    void Clear() {
        positions.clear(); normals.clear(); tangents.clear(); uv.clear(); indices.clear();
        drawIndices.clear();
        ++version;
    }
    void Touch() { ++version; }
    // Axis-aligned bounds of the positions; false when empty.
    bool Bounds(Vec3& min, Vec3& max) const;
    // Recomputes smooth normals from the triangles (clockwise front faces).
    void RecalculateNormals();
};

}  // namespace platform
