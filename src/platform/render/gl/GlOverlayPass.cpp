/*
 * Gathers window-space quads in the drawer's shared vertex list and draws them whenever the
 * texture changes. Runs follow the list's order and are not sorted, so later quads blend over
 * earlier ones: textures A, A, B, A make three draws.
 */
#include "platform/render/gl/GlOverlayPass.h"

#include <epoxy/gl.h>

#include "platform/render/gl/GlDrawer.h"
#include "platform/render/gl/GlShaderVariants.h"

namespace platform {

void GlOverlayPass::Run(const GlFrame& frame, const std::vector<Renderer::ScreenQuad>& overlay) {
    if (overlay.empty()) return;
    GlShaderVariants::PassUniforms pass;
    // The window's size, not the scaled one the scene is drawn at, since corners come in window
    // pixels.
    pass.viewProj = Mat4::Ortho(0, static_cast<float>(frame.windowWidth), 0,
                                static_cast<float>(frame.windowHeight), -1, 1);
    _variants.BeginPass(pass);
    _drawer.fogThisPass = false;
    glEnable(GL_BLEND);
    // Alpha adds up as coverage: 0.5 over an opaque 1 gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA
    // would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<float>& quads = _drawer.quadVertices();
    quads.clear();
    const Texture* current = nullptr;
    bool started = false;
    for (const auto& q : overlay) {
        const Texture* t = q.texture ? q.texture.get() : Texture::White().get();
        // Must come before Use and the bind below, as the gathered quads belong to the previous
        // program and texture.
        if (started && t != current) _drawer.FlushQuads();
        if (!started || t != current) {
            // Plain panels (the HUD's backings, the banner) read no texel: software GL pays
            // for a filtered look-up on every pixel they cover.
            _variants.Use(q.texture ? GlShaderVariants::kTex | GlShaderVariants::kVColor
                                    : GlShaderVariants::kVColor);
            glUniformMatrix4fv(_variants.U("uModel"), 1, GL_FALSE, Mat4::Identity().m);
            glUniform4f(_variants.U("uColor"), 1, 1, 1, 1);
            if (q.texture) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, _resources.TextureFor(q.texture));
            }
            current = t;
            started = true;
        }
        Vec3 c[4];
        for (int i = 0; i < 4; ++i) c[i] = {q.corners[i].x, q.corners[i].y, 0};
        GlDrawer::PushQuad(quads, c, q.uvMin, q.uvMax, q.color);
    }
    // The last run has no texture change after it to send it out.
    _drawer.FlushQuads();
    glDisable(GL_BLEND);
}

}  // namespace platform
