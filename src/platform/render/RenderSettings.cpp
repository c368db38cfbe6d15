/*
 * Restores the defaults that the header's initialisers also give, so change both together.
 */
#include "platform/render/RenderSettings.h"

namespace platform {

void RenderSettings::Reset() {
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1};
    fogStartDistance = 0;
    fogEndDistance = 300;
    ambientLight = {0.4f, 0.4f, 0.45f, 1};
    cullFogged = true;
}

}  // namespace platform
