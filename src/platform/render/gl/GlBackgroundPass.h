#pragma once
// The first drawing pass of a frame: binds the scene's target and fills it with what lies
// behind everything (the camera's background colour).
#include "platform/render/gl/GlFrame.h"

namespace platform {

class GlTargets;

class GlBackgroundPass {
public:
    void Run(const GlFrame& frame, const GlTargets& targets);
    // No camera: the window is cleared to black.
    void RunEmpty(const GlFrame& frame);
};

}  // namespace platform
