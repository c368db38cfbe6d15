#pragma once
// A large mesh's triangles regrouped into spatially compact runs of the index list, each with
// a bounding sphere, so the GL back end can cull parts of one mesh (a long road) instead of
// drawing all of it. The vertices are untouched; only the triangle order changes.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/MeshData.h"

namespace platform {

struct MeshChunks {
    struct Chunk {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint16_t minVertex = 0, maxVertex = 0;
        Vec3 center{};
        float radius = 0;
    };
    // The mesh's triangles in chunk order; chunks that are neighbours in space tend to be
    // neighbours here too, so runs of visible chunks draw as one call.
    std::vector<uint16_t> indices;
    std::vector<Chunk> chunks;

    // Splits at the median of the longest axis until no chunk holds more than maxTriangles.
    // Triangles with an index past the vertices are dropped.
    static MeshChunks Build(const MeshData& mesh, size_t maxTriangles);
};

}  // namespace platform
