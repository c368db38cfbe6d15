/*
 * Copies the component's fog and ambient light values into the global render settings when it
 * awakes.
 */
#include "game/SceneFog.h"

#include "platform/core/FieldVisitor.h"
#include "platform/render/RenderSettings.h"

namespace tumblix {

void SceneFog::Reflect(platform::FieldVisitor& v) {
    v("fog", fog);
    v("fogColor", fogColor);
    v("fogStartDistance", fogStartDistance);
    v("fogEndDistance", fogEndDistance);
    v("ambientLight", ambientLight);
}

// The targets are static, so the last component applied wins; fields changed after Awake need
// another call to take effect.
void SceneFog::Apply() const {
    platform::RenderSettings::fog = fog;
    platform::RenderSettings::fogColor = fogColor;
    platform::RenderSettings::fogStartDistance = fogStartDistance;
    platform::RenderSettings::fogEndDistance = fogEndDistance;
    platform::RenderSettings::ambientLight = ambientLight;
}

}  // namespace tumblix
