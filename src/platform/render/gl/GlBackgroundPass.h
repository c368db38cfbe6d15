#pragma once
// The first drawing pass of a frame: binds the scene's target and fills it with what lies
// behind everything: the camera's background colour, or its sky, a gradient from that
// colour at the horizon to the sky material's colour at the top of the view.
#include "platform/render/gl/GlFrame.h"
#include "platform/render/gl/GlProgram.h"

namespace platform {

class GlTargets;

class GlBackgroundPass {
public:
    GlBackgroundPass() = default;
    GlBackgroundPass(const GlBackgroundPass&) = delete;
    GlBackgroundPass& operator=(const GlBackgroundPass&) = delete;
    ~GlBackgroundPass();

    // False when the sky's program does not build; the background colour still draws.
    bool Init();
    void Run(const GlFrame& frame, const GlTargets& targets);
    // No camera: the window is cleared to black.
    void RunEmpty(const GlFrame& frame);

private:
    void DrawSky(const GlFrame& frame);

    GlProgram _sky;
    unsigned _vao = 0;
};

}  // namespace platform
