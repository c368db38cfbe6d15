#include "platform/render/MeshChunks.h"

#include <algorithm>

namespace platform {

namespace {

Vec3 Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

struct Builder {
    const MeshData& mesh;
    size_t maxTriangles;
    std::vector<Vec3> centroids;
    MeshChunks& out;

    void Split(std::vector<uint32_t>& tris, size_t first, size_t count) {
        if (count <= maxTriangles) {
            Emit(tris, first, count);
            return;
        }
        Vec3 lo = centroids[tris[first]], hi = lo;
        for (size_t i = first; i < first + count; ++i) {
            Vec3 c = centroids[tris[i]];
            lo = Min(lo, c);
            hi = Max(hi, c);
        }
        Vec3 size = hi - lo;
        int axis = size.x >= size.y && size.x >= size.z ? 0 : (size.y >= size.z ? 1 : 2);
        size_t half = count / 2;
        auto begin = tris.begin() + static_cast<std::ptrdiff_t>(first);
        std::nth_element(begin, begin + static_cast<std::ptrdiff_t>(half),
                         begin + static_cast<std::ptrdiff_t>(count), [&](uint32_t a, uint32_t b) {
                             if (centroids[a][axis] != centroids[b][axis])
                                 return centroids[a][axis] < centroids[b][axis];
                             return a < b;  // keeps the split deterministic for equal centroids
                         });
        Split(tris, first, half);
        Split(tris, first + half, count - half);
    }

    void Emit(const std::vector<uint32_t>& tris, size_t first, size_t count) {
        if (!count) return;
        MeshChunks::Chunk c;
        c.firstIndex = static_cast<uint32_t>(out.indices.size());
        c.indexCount = static_cast<uint32_t>(count * 3);
        uint16_t vmin = 0xFFFF, vmax = 0;
        Vec3 lo = mesh.positions[mesh.indices[tris[first] * 3]], hi = lo;
        for (size_t i = first; i < first + count; ++i)
            for (int k = 0; k < 3; ++k) {
                uint16_t v = mesh.indices[tris[i] * 3 + k];
                out.indices.push_back(v);
                vmin = std::min(vmin, v);
                vmax = std::max(vmax, v);
                lo = Min(lo, mesh.positions[v]);
                hi = Max(hi, mesh.positions[v]);
            }
        c.minVertex = vmin;
        c.maxVertex = vmax;
        c.center = (lo + hi) * 0.5f;
        c.radius = Length(hi - lo) * 0.5f;
        out.chunks.push_back(c);
    }
};

}  // namespace

MeshChunks MeshChunks::Build(const MeshData& mesh, size_t maxTriangles) {
    MeshChunks out;
    size_t n = mesh.positions.size();
    std::vector<uint32_t> tris;
    std::vector<Vec3> centroids(mesh.TriangleCount());
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        uint16_t a = mesh.indices[t * 3], b = mesh.indices[t * 3 + 1], c = mesh.indices[t * 3 + 2];
        if (a >= n || b >= n || c >= n) continue;
        centroids[t] = (mesh.positions[a] + mesh.positions[b] + mesh.positions[c]) / 3.0f;
        tris.push_back(static_cast<uint32_t>(t));
    }
    out.indices.reserve(tris.size() * 3);
    Builder b{mesh, std::max<size_t>(maxTriangles, 1), std::move(centroids), out};
    b.Split(tris, 0, tris.size());
    return out;
}

}  // namespace platform
