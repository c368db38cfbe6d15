#pragma once
#include <string>

namespace platform {

// One quality level: what the shadow map, anti-aliasing and resolution cost.
struct RenderPreset {
    std::string name;
    int shadowMapSize = 1024;  // 0 turns shadows off
    int msaaSamples = 1;       // 1 = none
    float renderScale = 1.0f;  // of the window's pixels, 0.25..2
    float shadowDistance = 80.0f;
};

}  // namespace platform
