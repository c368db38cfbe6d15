#pragma once
// Mesh assets by resource path: the built-in shapes ("Builtin/Sphere" radius 0.5,
// "Builtin/Cube" 1 unit, "Builtin/Plane" 10 x 10 facing up, "Builtin/Quad" 1 x 1 facing -z)
// and JSON meshes ("Meshes/Ball" -> assets/Meshes/Ball.json):
//   { "positions": [x,y,z, ...], "normals": [...], "uv": [u,v, ...], "indices": [...] }
// Missing normals are computed. Null (logged) when missing or bad.
#include <memory>
#include <string>

#include "platform/core/MeshData.h"

namespace platform {

class Meshes {
public:
    static std::shared_ptr<MeshData> Load(const std::string& resourcePath);
    static std::shared_ptr<MeshData> Sphere(int longitude = 24, int latitude = 12);
    static std::shared_ptr<MeshData> Cube();
    static std::shared_ptr<MeshData> Plane();
    static std::shared_ptr<MeshData> Quad();
    // A coarser copy by merging vertices on a grid of `cells` per bounds side; what distant
    // objects draw instead of the full mesh.
    static std::shared_ptr<MeshData> Simplified(const MeshData& mesh, int cells);
};

}  // namespace platform
