#include "platform/render/MeshChunks.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Vec3 Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

struct Builder {
    const MeshData& mesh;
    const std::vector<uint16_t>& indices;
    size_t maxTriangles;
    std::vector<Vec3> centroids;
    std::vector<Vec3> normals;  // unit face normals, zero for degenerate triangles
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
        Vec3 lo = mesh.positions[indices[tris[first] * 3]], hi = lo;
        for (size_t i = first; i < first + count; ++i)
            for (int k = 0; k < 3; ++k) {
                uint16_t v = indices[tris[i] * 3 + k];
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
        c.halfSize = (hi - lo) * 0.5f;
        Vec3 sum{};
        for (size_t i = first; i < first + count; ++i) sum += normals[tris[i]];
        c.axis = Normalize(sum);
        float minCos = Length(c.axis) > 0 ? 1.0f : -1.0f;
        for (size_t i = first; i < first + count && minCos > -1; ++i) {
            Vec3 n = normals[tris[i]];
            minCos = Length(n) > 0 ? std::min(minCos, Dot(n, c.axis)) : -1.0f;
        }
        // A little extra so faces seen edge-on are never skipped.
        c.spread = minCos > -1 ? std::acos(std::clamp(minCos, -1.0f, 1.0f)) + 0.01f : 4.0f;
        for (size_t i = first; i < first + count; ++i) {
            const uint16_t* t = &indices[tris[i] * 3];
            const Vec3 &pa = mesh.positions[t[0]], &pb = mesh.positions[t[1]],
                       &pc = mesh.positions[t[2]];
            c.areaNormal += Cross(pb - pa, pc - pa) * 0.5f;
        }
        c.nearestAlongAxis = 1e30f;
        for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i)
            c.nearestAlongAxis =
                std::min(c.nearestAlongAxis, Dot(c.axis, mesh.positions[out.indices[i]]));
        out.chunks.push_back(c);
    }
};

}  // namespace

bool MeshChunks::Chunk::FacesAwayFrom(Vec3 eye) const {
    // Seen from behind: every normal n in the cone and point p in the sphere have
    // Dot(n, eye - p) < 0, which holds when the axis points away by more than the spread
    // plus the angle the sphere takes up.
    if (spread >= 1.5707963f) return false;
    Vec3 v = eye - center;
    float d = Length(v);
    if (d > radius) {
        float angle = spread + std::asin(radius / d);
        if (angle < 1.5707963f && Dot(axis, v) / d < -std::sin(angle)) return true;
    }
    // Near or large parts: the eye behind the plane through the chunk's nearest point along
    // the axis, by more than the normals' spread can turn any face towards it
    // (|n - axis| <= 2 sin(spread / 2), |eye - p| <= d + radius).
    float slack = 2 * std::sin(spread * 0.5f) * (d + radius);
    return Dot(axis, eye) + slack < nearestAlongAxis;
}

bool MeshChunks::Chunk::FacesAlong(Vec3 direction) const {
    if (spread >= 1.5707963f) return false;
    float len = Length(direction);
    return len > 0 && Dot(axis, direction) / len > std::sin(spread);
}

MeshChunks MeshChunks::Build(const MeshData& mesh, size_t maxTriangles) {
    MeshChunks out;
    const std::vector<uint16_t>& indices = mesh.DrawnIndices();
    const size_t triangles = indices.size() / 3;
    size_t n = mesh.positions.size();
    // Classes by the dominant axis of the face normal (+x -x +y -y +z -z), and one more for
    // degenerate triangles, which face no way.
    std::vector<uint32_t> byClass[7];
    std::vector<Vec3> centroids(triangles), normals(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        uint16_t a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
        if (a >= n || b >= n || c >= n) continue;
        const Vec3 &pa = mesh.positions[a], &pb = mesh.positions[b], &pc = mesh.positions[c];
        centroids[t] = (pa + pb + pc) / 3.0f;
        // Clockwise seen from outside in a left-handed world: (b-a) x (c-a) points out.
        Vec3 f = Cross(pb - pa, pc - pa);
        float len = Length(f);
        int cls = 6;
        if (len > 0 && std::isfinite(len)) {
            f = f / len;
            normals[t] = f;
            Vec3 m{std::fabs(f.x), std::fabs(f.y), std::fabs(f.z)};
            int axis = m.x >= m.y && m.x >= m.z ? 0 : (m.y >= m.z ? 1 : 2);
            cls = axis * 2 + (f[axis] < 0 ? 1 : 0);
        }
        byClass[cls].push_back(static_cast<uint32_t>(t));
    }
    out.indices.reserve(indices.size());
    Builder b{mesh, indices, std::max<size_t>(maxTriangles, 1), std::move(centroids), std::move(normals),
              out};
    for (auto& tris : byClass) b.Split(tris, 0, tris.size());
    return out;
}

}  // namespace platform
