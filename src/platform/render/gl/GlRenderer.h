#pragma once
// The OpenGL 3.3 core back end of Renderer; only Renderer.cpp uses it. A frame is
// a row of passes over one GlFrame: collect, shadow, background, opaque, transparent, post
// and overlay. Each pass has its own file; what they share lives in GlResources (meshes
// and textures), GlShaderVariants (programs), GlTargets and GlDrawer.
#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/gl/GlBackgroundPass.h"
#include "platform/render/gl/GlCollectPass.h"
#include "platform/render/gl/GlDrawer.h"
#include "platform/render/gl/GlFrame.h"
#include "platform/render/gl/GlOpaquePass.h"
#include "platform/render/gl/GlOverlayPass.h"
#include "platform/render/gl/GlPostPass.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/GlResources.h"
#include "platform/render/gl/GlShaderVariants.h"
#include "platform/render/gl/GlShadowPass.h"
#include "platform/render/gl/GlTargets.h"
#include "platform/render/gl/GlTransparentPass.h"

namespace platform {

class Scene;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    // False when the shaders or targets cannot be made (logged).
    bool Init();
    void Draw(Scene& scene, Renderer& owner, Renderer::Stats& stats,
              const std::vector<Renderer::ScreenQuad>& overlay);
    bool ReadPixels(std::vector<uint8_t>& out, int& w, int& h, bool withAlpha);
    bool ReadTextureScaled(Texture& texture, int w, int h, std::vector<uint8_t>& out);
    // Every program is the magenta one: the standard shader does not build here.
    bool usingFallbackShader() const { return _variants.fallback(); }

private:
    // The passes from collect to transparent, drawn into the scene's target.
    void DrawScene(Scene& scene);

    GlProgram _errorProgram;
    GlResources _resources;
    GlShaderVariants _variants;
    GlTargets _targets;
    GlFrame _frame;
    GlDrawer _drawer{_resources, _variants, _frame};
    GlCollectPass _collect{_resources, _drawer};
    GlShadowPass _shadow{_resources, _drawer};
    GlBackgroundPass _background;
    GlOpaquePass _opaque{_variants, _drawer};
    GlTransparentPass _transparent{_drawer};
    GlPostPass _post;
    GlOverlayPass _overlay{_resources, _variants, _drawer};
};

}  // namespace platform
