#pragma once
// Opens the scene's pass (its uniforms serve the transparent pass too) and draws the opaque
// items front to back, instanced per mesh and material, handing the driver a part every
// Renderer::flushTriangles triangles. What does not sample the shadow map goes first.
#include "platform/render/gl/GlDrawer.h"
#include "platform/render/gl/GlFrame.h"

namespace platform {

class GlShaderVariants;

class GlOpaquePass {
public:
    GlOpaquePass(GlShaderVariants& variants, GlDrawer& drawer)
        : _variants(variants), _drawer(drawer) {}
    void Run(GlFrame& frame, unsigned shadowTexture);

private:
    void BeginScenePass(const GlFrame& frame, unsigned shadowTexture);
    // sampling: the half of the pass that samples the shadow map.
    void DrawBatch(const GlDrawer::Batch& b, bool sampling);
    // Hands what was set up to the driver once flushTriangles more are drawn.
    void FlushEvery(const GlFrame& frame);

    int _sinceFlush = 0;

    GlShaderVariants& _variants;
    GlDrawer& _drawer;
};

}  // namespace platform
