#pragma once
// A sphere of radius 0.5 made from a subdivided cube, one uv rectangle per cube face and
// every quad split along the diagonal that points to its face's centre.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MeshData.h"

namespace vantu {

class MeshGenerator {
public:
    // 16-bit indices allow 6 * (2 * division + 1)^2 vertices only up to division 51.
    static constexpr int kMaxDivision = 51;

    // Bad input (not 6 offsets and sizes, division outside 1 .. 51) logs an error and gives
    // an empty mesh with the name.
    static platform::MeshData GenerateCubeBasedSphere(
        const std::string& name, const std::vector<platform::Vec2>& faceUvOffsets,
        const std::vector<float>& faceUvSizes, int division);
    // Fills the four arrays; on bad input logs an error, leaves them empty and returns false.
    static bool GenerateCubeBasedSphere(std::vector<platform::Vec3>& vertices,
                                        std::vector<platform::Vec3>& normals,
                                        std::vector<platform::Vec2>& uvs,
                                        std::vector<uint16_t>& indices,
                                        const std::vector<platform::Vec2>& faceUvOffsets,
                                        const std::vector<float>& faceUvSizes, int division);
    static int SetTriangle(std::vector<uint16_t>& indices, int start, int v0, int v1, int v2);
};

}  // namespace vantu
