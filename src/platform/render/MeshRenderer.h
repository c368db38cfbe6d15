#pragma once
// Draws the MeshFilter's mesh on the same object with its materials (one per draw; the
// first is used for the whole mesh since meshes have one index list).
// Prefab fields: "material" or "materials" (resource paths), "castShadows", "receiveShadows",
// "allowLod", "still".
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace platform {

class MeshRenderer : public ComponentT<MeshRenderer> {
public:
    static constexpr const char* kTypeName = "MeshRenderer";

    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;
    bool receiveShadows = true;
    // Distant copies drawn with fewer triangles (see Renderer); off for the road and sea.
    bool allowLod = true;
    // Never moves once placed (a road piece): its shadow is drawn once and reused while it
    // stays put, and it takes shadows as a long mesh's parts do (see
    // Renderer::longMeshesShadowEachOther). Moving it only costs a redraw.
    bool still = false;

    std::shared_ptr<Material> material() const {
        return materials.empty() ? nullptr : materials[0];
    }
    void SetMaterial(std::shared_ptr<Material> m);

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    std::vector<std::string> _materialPaths;
};

}  // namespace platform
