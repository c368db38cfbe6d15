#pragma once
// The last pass: the UI's quads, in window pixels and in their order, blended over the
// presented frame; runs of quads with one texture go as one draw.
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/gl/GlFrame.h"

namespace platform {

class GlDrawer;
class GlShaderVariants;

class GlOverlayPass {
public:
    GlOverlayPass(GlResources& resources, GlShaderVariants& variants, GlDrawer& drawer)
        : _resources(resources), _variants(variants), _drawer(drawer) {}
    void Run(const GlFrame& frame, const std::vector<Renderer::ScreenQuad>& overlay);

private:
    GlResources& _resources;
    GlShaderVariants& _variants;
    GlDrawer& _drawer;
};

}  // namespace platform
