#pragma once
// Presents the frame: binds the window at full size and, for a scene drawn through a
// texture (post-processing, render scale or multisampling), copies it there, post-processed
// when the camera asks.
#include "platform/render/gl/GlFrame.h"
#include "platform/render/gl/GlProgram.h"

namespace platform {

class GlPostPass {
public:
    // How DrawTexture copies: as it is (opaque), with the camera's post-processing, or
    // keeping the texture's alpha.
    enum Mode { kCopy = 0, kPostProcess = 1, kKeepAlpha = 2 };

    GlPostPass() = default;
    GlPostPass(const GlPostPass&) = delete;
    GlPostPass& operator=(const GlPostPass&) = delete;
    ~GlPostPass();
    // False when its program does not build.
    bool Init();
    void Run(const GlFrame& frame, unsigned sceneTexture);
    // Draws the texture over the bound target's viewport with one full-screen triangle.
    void DrawTexture(unsigned texture, Mode mode);

private:
    GlProgram _program;
    unsigned _fsVao = 0;
};

}  // namespace platform
