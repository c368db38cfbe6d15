#pragma once
// Wavefront OBJ text of a mesh, for inspecting generated meshes in other tools.
#include <string>
#include <vector>

#include "platform/core/MeshData.h"

namespace vantu {

class ObjFileWriter {
public:
    // A mesh holds one triangle list, so only submesh 0 exists; any other logs an error
    // and gives an empty text.
    static std::string ToText(const platform::MeshData& mesh, int subMeshIndex);
    // Empty uvs leave out the texcoord section and the uv slots of the faces.
    static std::string ToText(const std::vector<platform::Vec3>& positions,
                              const std::vector<platform::Vec2>& uvs,
                              const std::vector<platform::Vec3>& normals,
                              const std::vector<int>& indices);
};

}  // namespace vantu
