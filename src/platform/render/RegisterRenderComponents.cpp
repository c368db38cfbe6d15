/*
 * Registers the seven render component types with the registry, one call each. Run it before
 * loading prefabs that use them; a new render component needs its own line here to be found by its
 * type name.
 */
#include "platform/render/RegisterRenderComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace platform {

void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshFilter>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<Light>();
    ComponentRegistry::Register<TextMesh>();
    ComponentRegistry::Register<SpriteRenderer>();
    ComponentRegistry::Register<ParticleSystem>();
}

}  // namespace platform
