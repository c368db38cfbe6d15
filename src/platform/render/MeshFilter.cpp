/*
 * Changing the reflected path drops the held mesh, so the next Awake loads the new one through
 * Meshes.
 */
#include "platform/render/MeshFilter.h"

#include "platform/render/Meshes.h"

namespace platform {

void MeshFilter::Reflect(FieldVisitor& v) {
    std::string before = meshPath;
    v("mesh", meshPath);
    if (meshPath != before) mesh = nullptr;
}

void MeshFilter::Awake() {
    if (!mesh && !meshPath.empty()) mesh = Meshes::Load(meshPath);
}

}  // namespace platform
