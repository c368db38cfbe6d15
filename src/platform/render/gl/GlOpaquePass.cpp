#include "platform/render/gl/GlOpaquePass.h"

#include <epoxy/gl.h>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/gl/GlShaderVariants.h"

namespace platform {

void GlOpaquePass::BeginScenePass(const GlFrame& frame, unsigned shadowTexture) {
    const Camera& cam = *frame.cam;
    const Light* light = frame.light;
    GlShaderVariants::PassUniforms pass;
    pass.viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    pass.lightVP = frame.shadowVP;
    pass.shadowMax = frame.shadowMax;
    pass.eye = cam.transform().position();
    pass.camUp = cam.transform().up();
    pass.lightDir = frame.lightDir;
    Color lc = light ? light->color * light->intensity : Color{0, 0, 0, 1};
    pass.lightColor = lc.xyz();
    pass.ambient = RenderSettings::ambientLight.xyz();
    pass.shadowStrength = light ? Clamp01(light->shadowStrength) : 0;
    pass.fogColor = RenderSettings::fogColor;
    pass.fog = {RenderSettings::fogStartDistance, RenderSettings::fogEndDistance};
    pass.time = frame.time;
    _variants.BeginPass(pass);
    _drawer.fogThisPass = RenderSettings::fog;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
}

void GlOpaquePass::Run(GlFrame& frame, unsigned shadowTexture) {
    BeginScenePass(frame, shadowTexture);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    std::vector<const RenderItem*> opaque;
    opaque.reserve(frame.opaque.size());
    for (const RenderItem& it : frame.opaque) opaque.push_back(&it);
    // Software GL rasterises a pass only once it is flushed: handing over the opaque pass in
    // parts lets its threads fill the first while the next is set up.
    _sinceFlush = frame.stats->triangles;
    // The first draw that samples the shadow map waits until the driver has drawn the map:
    // whatever does not sample it goes first and is set up in that time.
    std::vector<GlDrawer::Batch> batches = GlDrawer::MakeBatches(opaque, true);
    for (bool sampling : {false, true})
        for (const GlDrawer::Batch& b : batches) {
            // A long mesh's parts are sorted by DrawMeshItem; one outside the shadow box has
            // none that sample.
            bool chunked = !b.mesh->chunks.empty();
            bool shadowed = b.items[0]->shadowed;
            if (chunked ? !sampling || shadowed : shadowed == sampling) {
                DrawBatch(b, sampling);
                FlushEvery(frame);
            }
        }
    if (frame.owner->flushTriangles > 0) glFlush();
}

void GlOpaquePass::DrawBatch(const GlDrawer::Batch& b, bool sampling) {
    const RenderItem& first = *b.items[0];
    if (b.mesh == _drawer.impostor()) {
        _drawer.SetMaterial(*first.material, first.shadowed,
                            GlShaderVariants::kInstanced | GlShaderVariants::kImpostor,
                            first.fogged);
        glDisable(GL_CULL_FACE);
        _drawer.DrawInstanced(b, false);
        glEnable(GL_CULL_FACE);
    } else if (b.items.size() == 1 || _variants.fallback() || _drawer.SplitsByShadowReach(first)) {
        // The magenta program is not instanced; flat receivers split the screen one by one.
        for (const RenderItem* it : b.items) _drawer.DrawMeshItem(*it, sampling);
    } else {
        _drawer.SetMaterial(*first.material, first.shadowed, GlShaderVariants::kInstanced,
                            first.fogged, b.mesh);
        _drawer.DrawInstanced(b, first.material->lit());
    }
}

void GlOpaquePass::FlushEvery(const GlFrame& frame) {
    int every = frame.owner->flushTriangles;
    if (every > 0 && frame.stats->triangles - _sinceFlush >= every) {
        glFlush();
        _sinceFlush = frame.stats->triangles;
    }
}

}  // namespace platform
