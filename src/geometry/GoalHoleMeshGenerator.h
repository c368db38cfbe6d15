#pragma once
// The block of one goal hole: a square block whose top face has a round hole over a
// spherical bowl. Faces are coloured by fixed u values on one palette row (v = 0.5).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/MeshData.h"

namespace vantu {

class GoalHoleMeshGenerator {
public:
    // Bad sizes (no division, a depth that is not positive or deeper than the sphere allows,
    // too many vertices) log an error and give an empty mesh with the name.
    static platform::MeshData Generate(const std::string& name, float xzSize, float ySize,
                                       float holeRadius, float holeDepth, int xzDiv, int yDiv);
    static void AddTriangleIndices(std::vector<uint16_t>& indices, int i0, int i1, int i2);
    static void AddQuadIndices(std::vector<uint16_t>& indices, int i0, int i1, int i2, int i3);
};

}  // namespace vantu
