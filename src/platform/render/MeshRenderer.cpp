/*
 * Keeps the material list that drawing uses apart from the paths it is loaded from, which Awake
 * resolves.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/render/Materials.h"

namespace platform {

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials[0] = std::move(m);
}

void MeshRenderer::Reflect(FieldVisitor& v) {
    v.AssetPath("material", [this](const std::string& path) { _materialPaths = {path}; });
    v("materials", _materialPaths);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
    v("allowLod", allowLod);
    v("still", still);
}

void MeshRenderer::Awake() {
    // Materials set in code before Awake win over the reflected paths, which are then not loaded
    // at all.
    if (!materials.empty()) return;
    for (const auto& p : _materialPaths) materials.push_back(Materials::Load(p));
}

}  // namespace platform
