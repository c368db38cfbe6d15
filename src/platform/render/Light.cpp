/*
 * Picks the first enabled light of the current scene and takes its direction from its transform;
 * with no scene or no enabled light, callers of main get null.
 */
#include "platform/render/Light.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace platform {

Vec3 Light::direction() const { return transform().forward(); }

void Light::Reflect(FieldVisitor& v) {
    v("color", color);
    v("intensity", intensity);
    v("shadows", shadows);
    v("shadowStrength", shadowStrength);
}

Light* Light::main() {
    Scene* s = Scene::Current();
    if (!s) return nullptr;
    for (Light* l : s->FindObjectsOfType<Light>())
        if (l->enabled()) return l;
    return nullptr;
}

}  // namespace platform
