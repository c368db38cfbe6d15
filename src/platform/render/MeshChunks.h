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
        // Half the size of the axis-aligned box about center that holds the chunk.
        Vec3 halfSize{};
        // Every face normal of the chunk lies within `spread` radians of `axis`; spread
        // above pi/2 means the chunk faces all ways.
        Vec3 axis{0, 1, 0};
        float spread = 4;
        float nearestAlongAxis = 0;  // the least Dot(axis, p) over the chunk's vertices
        // The sum of the faces' outward normals, each as long as its face's area: seen along
        // a direction, the chunk's faces cover about |Dot(areaNormal, direction)| (all of its
        // faces lie in one of six facing classes, so few cancel).
        Vec3 areaNormal{};
        // True when every triangle is seen from behind from `eye` (mesh space).
        bool FacesAwayFrom(Vec3 eye) const;
        // True when every triangle faces along `direction` (a light's), i.e. away from it.
        bool FacesAlong(Vec3 direction) const;
    };
    // The mesh's triangles in chunk order; chunks that are neighbours in space tend to be
    // neighbours here too, so runs of visible chunks draw as one call.
    std::vector<uint16_t> indices;
    std::vector<Chunk> chunks;

    // Sorts the triangles by the way they face (six classes), then splits each class at the
    // median of the longest axis until no chunk holds more than maxTriangles, so parts that
    // face away from the eye can be skipped whole. Triangles with an index past the vertices
    // are dropped. The triangles are the ones drawn (MeshData::DrawnIndices).
    static MeshChunks Build(const MeshData& mesh, size_t maxTriangles);
};

}  // namespace platform
