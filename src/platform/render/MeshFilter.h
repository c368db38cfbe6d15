#pragma once
// Holds the mesh an object draws. The prefab field "mesh" is a resource path or a
// built-in name ("Builtin/Sphere", "Builtin/Cube", "Builtin/Plane", "Builtin/Quad").
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/MeshData.h"

namespace platform {

class MeshFilter : public ComponentT<MeshFilter> {
public:
    static constexpr const char* kTypeName = "MeshFilter";

    std::shared_ptr<MeshData> mesh;
    // The asset the mesh came from; empty for generated meshes.
    std::string meshPath;

    void SetMesh(std::shared_ptr<MeshData> m) {
        mesh = std::move(m);
        meshPath.clear();
    }
    void Reflect(FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace platform
