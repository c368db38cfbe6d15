#pragma once
// Transparent meshes, world texts, sprites and particles, back to front, blended over the
// opaque pass without writing depth; runs of quads with one texture go as one draw.
#include "platform/render/gl/GlFrame.h"

namespace platform {

class GlDrawer;

class GlTransparentPass {
public:
    explicit GlTransparentPass(GlDrawer& drawer) : _drawer(drawer) {}
    // Draws in the pass the opaque pass opened.
    void Run(const GlFrame& frame);

private:
    GlDrawer& _drawer;
};

}  // namespace platform
