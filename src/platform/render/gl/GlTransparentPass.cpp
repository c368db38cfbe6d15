/*
 * Walks the frame's transparent items in list order, without sorting them, drawing each mesh at
 * once and gathering quads until the texture changes, a mesh follows or the list ends.
 */
#include "platform/render/gl/GlTransparentPass.h"

#include <epoxy/gl.h>

#include "platform/render/Material.h"
#include "platform/render/gl/GlDrawer.h"
#include "platform/render/gl/GlShaderVariants.h"

namespace platform {

void GlTransparentPass::Run(const GlFrame& frame) {
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE for the source so that an opaque target stays opaque: 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    std::vector<float>& quads = _drawer.quadVertices();
    quads.clear();
    const std::vector<RenderItem>& items = frame.transparent;
    for (size_t i = 0; i < items.size(); ++i) {
        const RenderItem& it = items[i];
        if (it.mesh) {
            glEnable(GL_CULL_FACE);
            _drawer.DrawMeshItem(it);
            continue;
        }
        // Quads that follow each other with one texture (texts from the atlas) go as one
        // draw; their back-to-front order is kept inside the batch.
        quads.insert(quads.end(), it.quads.begin(), it.quads.end());
        const RenderItem* next = i + 1 < items.size() ? &items[i + 1] : nullptr;
        if (next && !next->mesh && next->texture == it.texture) continue;
        glDisable(GL_CULL_FACE);
        static const Material quadMaterial("Quad", "Unlit");
        Material m = quadMaterial;
        m.mainTexture = it.texture;
        _drawer.SetMaterial(m, false, GlShaderVariants::kTex | GlShaderVariants::kVColor);
        glUniformMatrix4fv(_drawer.variants().U("uModel"), 1, GL_FALSE, Mat4::Identity().m);
        _drawer.FlushQuads();
    }
    // The mask also governs depth clears, so leaving it off would keep a later glClear from
    // resetting the depth.
    glDepthMask(GL_TRUE);
}

}  // namespace platform
