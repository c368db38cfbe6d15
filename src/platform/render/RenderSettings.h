#pragma once
// Scene-wide lighting and linear fog.
#include "platform/core/Math.h"

namespace platform {

struct RenderSettings {
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float fogStartDistance = 0.0f;
    static inline float fogEndDistance = 300.0f;
    static inline Color ambientLight{0.4f, 0.4f, 0.45f, 1};
    // Objects wholly past the fog's end are skipped: they would draw in the fog colour.
    static inline bool cullFogged = true;
    static void Reset();
};

}  // namespace platform
