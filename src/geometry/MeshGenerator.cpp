/*
 * Builds a sphere by laying a square grid on each cube face and pushing every grid point out to
 * the radius. Vertices are written first, by face, row and column, and the index pass relies on
 * that order to compute vertex numbers. The overload returning a mesh passes its own arrays to the
 * one that fills them.
 */
#include "geometry/MeshGenerator.h"

#include "platform/core/Log.h"

namespace vantu {

using platform::Vec2;
using platform::Vec3;

// Returns the position after the written triangle, so calls can be chained. The list must already
// be long enough, and vertex numbers must fit 16 bits.
int MeshGenerator::SetTriangle(std::vector<uint16_t>& indices, int start, int v0, int v1, int v2) {
    indices[static_cast<size_t>(start)] = static_cast<uint16_t>(v0);
    indices[static_cast<size_t>(start) + 1] = static_cast<uint16_t>(v1);
    indices[static_cast<size_t>(start) + 2] = static_cast<uint16_t>(v2);
    return start + 3;
}

bool MeshGenerator::GenerateCubeBasedSphere(std::vector<Vec3>& vertices, std::vector<Vec3>& normals,
                                            std::vector<Vec2>& uvs, std::vector<uint16_t>& indices,
                                            const std::vector<Vec2>& faceUvOffsets,
                                            const std::vector<float>& faceUvSizes, int division) {
    // Clearing comes before the checks so that a rejected call leaves no old data behind.
    vertices.clear();
    normals.clear();
    uvs.clear();
    indices.clear();
    if (faceUvOffsets.size() != 6 || faceUvSizes.size() != 6) {
        platform::Log::Error(
            "GenerateCubeBasedSphere: faceUvOffsets and faceUvSizes need 6 "
            "entries each");
        return false;
    }
    // Division 51 gives 6 * 103^2 = 63654 vertices, which 16-bit indices can address; 52 would
    // give 66150.
    if (division < 1 || division > kMaxDivision) {
        platform::Log::Error("GenerateCubeBasedSphere: division must be 1 to 51, got " +
                             std::to_string(division));
        return false;
    }
    // c is the face centre, u the direction of columns and v that of rows. In the table u x v
    // points outwards for each face, which lets one index pattern wind all six the same way.
    struct Face {
        Vec3 c, u, v;
    };
    static const Face kFaces[6] = {
        {{-0.5f, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0.5f, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, -0.5f, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, 0.5f, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, -0.5f}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, 0.5f}, {1, 0, 0}, {0, 1, 0}},
    };
    const int N = 2 * division;
    // Vertices per grid row. Faces do not share their edge vertices, because each face has its own
    // uv rectangle.
    const int a = N + 1;
    const size_t count = static_cast<size_t>(6 * a * a);
    vertices.reserve(count);
    normals.reserve(count);
    uvs.reserve(count);
    const float fn = static_cast<float>(N);
    for (int f = 0; f < 6; ++f) {
        const Face& face = kFaces[f];
        for (int i = 0; i <= N; ++i) {
            for (int j = 0; j <= N; ++j) {
                float fi = static_cast<float>(i) / fn;
                float fj = static_cast<float>(j) / fn;
                // Starts at the face corner c - (u + v) / 2; i then moves along v and j along u.
                // Face 0 with i = j = 0 gives (-0.5, -0.5, -0.5).
                Vec3 p = face.c - (face.u + face.v) * 0.5f + face.v * fi + face.u * fj;
                // The sphere is centred on the origin, so the unit direction to a point is also
                // its normal.
                Vec3 unit = platform::Normalize(p);
                normals.push_back(unit);
                vertices.push_back(unit * 0.5f);
                uvs.push_back(faceUvOffsets[static_cast<size_t>(f)] +
                              Vec2{fj, fi} * faceUvSizes[static_cast<size_t>(f)]);
            }
        }
    }

    // 6 faces * 4 quadrants * division^2 quads * 6 indices = 144 * division^2. The size must be
    // set first, as SetTriangle writes by position.
    indices.resize(static_cast<size_t>(144 * division * division));
    int k = 0;
    for (int f = 0; f < 6; ++f) {
        // Must match the push order of the vertex loops above.
        auto P = [&](int row, int col) { return f * a * a + row * a + col; };
        for (int j = 0; j < division; ++j) {
            for (int n = 0; n < division; ++n) {
                // Each pass adds one quad in each quadrant, counted inwards from the face's four
                // corners. Mirroring a quadrant would flip its winding, so the vertex order
                // changes between them to keep every triangle facing outwards.
                k = SetTriangle(indices, k, P(j, n), P(j, n + 1), P(j + 1, n + 1));
                k = SetTriangle(indices, k, P(j, n), P(j + 1, n + 1), P(j + 1, n));
                k = SetTriangle(indices, k, P(j, N - n), P(j + 1, N - n), P(j + 1, N - n - 1));
                k = SetTriangle(indices, k, P(j, N - n), P(j + 1, N - n - 1), P(j, N - n - 1));
                k = SetTriangle(indices, k, P(N - j, n), P(N - j - 1, n + 1), P(N - j, n + 1));
                k = SetTriangle(indices, k, P(N - j, n), P(N - j - 1, n), P(N - j - 1, n + 1));
                k = SetTriangle(indices, k, P(N - j, N - n), P(N - j, N - n - 1),
                                P(N - j - 1, N - n - 1));
                k = SetTriangle(indices, k, P(N - j, N - n), P(N - j - 1, N - n - 1),
                                P(N - j - 1, N - n));
            }
        }
    }
    return true;
}

platform::MeshData MeshGenerator::GenerateCubeBasedSphere(const std::string& name,
                                                          const std::vector<Vec2>& faceUvOffsets,
                                                          const std::vector<float>& faceUvSizes,
                                                          int division) {
    platform::MeshData mesh;
    mesh.name = name;
    GenerateCubeBasedSphere(mesh.positions, mesh.normals, mesh.uv, mesh.indices, faceUvOffsets,
                            faceUvSizes, division);
    mesh.Touch();
    return mesh;
}

}  // namespace vantu
