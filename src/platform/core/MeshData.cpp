/*
 * Derives a mesh's bounding box and smooth normals from its positions and triangle indices.
 */
#include "platform/core/MeshData.h"

#include <algorithm>

namespace platform {

bool MeshData::Bounds(Vec3& mn, Vec3& mx) const {
    if (positions.empty()) return false;
    // Starting from a real vertex keeps the origin from stretching the box.
    mn = mx = positions[0];
    for (const Vec3& p : positions) {
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    }
    return true;
}

void MeshData::RecalculateNormals() {
    normals.assign(positions.size(), Vec3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Clockwise seen from outside in a left-handed world: (b-a) x (c-a) points out.
        Vec3 n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        // The sum is weighted by area, since a cross product is twice as long as its triangle is
        // large.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Vertices without a triangle stay zero.
    for (Vec3& n : normals) n = Normalize(n);
    ++version;
}

}  // namespace platform
