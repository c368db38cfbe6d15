#include "platform/render/gl/GlShadowPass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Meshes.h"
#include "platform/render/RenderPreset.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/gl/GlShaders.h"
#include "platform/render/gl/GlTargets.h"

namespace platform {

namespace {

// A caster whose radius covers fewer shadow-map texels than these casts from a coarser form.
constexpr float kShadowLod2Texels = 12;
constexpr float kShadowLod1Texels = 40;
// Texels the still-caster cache reaches past the shadow box on each side, at least.
constexpr int kStillCasterMargin = 16;
// How much larger than the shadow box its map may stay before it is sized again.
constexpr int kShadowMapSlack = 128;
// Copying this many shadow-map texels costs software GL about as much as setting up one
// triangle (measured on the level benchmark and the game).
constexpr long kTexelsPerStillTriangle = 256;
// Copying this many texels costs about as much as drawing one texel of a caster's depth.
constexpr double kCopiedTexelsPerCoveredTexel = 4;
// The still-caster cache's depth range past the box's, as parts of the box's: nearer the
// light and away from it.
constexpr float kStillCacheNearPad = 0.02f;
constexpr float kStillCacheFarPad = 0.05f;

Vec3 MinOf(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 MaxOf(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

}  // namespace

GlShadowPass::~GlShadowPass() {
    _depthInstanced.Delete();
    _depthDisc.Delete();
    glDeleteFramebuffers(1, &_shadowFbo);
    glDeleteTextures(1, &_shadowTex);
    glDeleteFramebuffers(1, &_cacheFbo);
    glDeleteTextures(1, &_cacheTex);
}

void GlShadowPass::Init(unsigned depthProgram) {
    _depth = GlProgram(depthProgram);
    // The plain depth program is only built to report it; depthProgram serves in its place.
    if (unsigned depth = GlProgram::Build(glsl::kDepthVs, glsl::kDepthFs, "Depth"))
        glDeleteProgram(depth);
    _depthInstanced = GlProgram(GlProgram::Build(
        std::string("#define INSTANCED\n") + glsl::kDepthVs, glsl::kErrorFs, "Depth instanced"));
    _depthDisc = GlProgram(GlProgram::Build(std::string("#define IMPOSTOR\n") + glsl::kDepthVs,
                                            glsl::kDiscFs, "Depth disc"));
    glGenFramebuffers(1, &_shadowFbo);
    glGenTextures(1, &_shadowTex);
}

void GlShadowPass::SyncPreset(const RenderPreset& preset) {
    int shadow = preset.shadowMapSize > 0 ? preset.shadowMapSize : 1;
    if (shadow != _shadowSize) {
        _shadowSize = shadow;
        _shadowMapW = _shadowMapH = 0;  // sized to the first box
    }
}

void GlShadowPass::Run(GlFrame& frame, float shadowDistance) {
    ShadowBox box = FitShadowBox(*frame.cam, frame.lightDir, shadowDistance, frame.opaque);
    SizeShadowMap(box);
    glEnable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    _depth.Use();
    bool cached = StartMap(box, frame);
    // The copy of the cache may have moved the box's depth range.
    frame.lightVP = box.renderVP;
    frame.shadowVP = box.sampleVP;
    frame.shadowMax = box.uvMax;
    glUniformMatrix4fv(_depth.Uniform("uViewProj"), 1, GL_FALSE, frame.lightVP.m);
    Plane lp[6];
    FrustumPlanes(frame.lightVP, lp);
    // Casters by the mesh they cast with: a ball a few texels wide in the shadow map casts
    // the same shadow from its coarse form, for a fraction of the triangles.
    std::vector<const RenderItem*> casters;
    for (const RenderItem& it : frame.opaque) {
        if (!it.castShadows || (cached && it.still)) continue;
        // The bounds of the mesh as loaded: an impostor's quad says nothing of its sphere.
        if (!SphereVisible(lp, it.center, it.radius)) continue;
        casters.push_back(&it);
    }
    frame.partsNeedDiscs = !frame.owner->longMeshesShadowEachOther;
    frame.toLight = box.toLight;
    frame.casterDiscs.clear();
    if (frame.partsNeedDiscs)
        for (const RenderItem* it : casters) {
            if (it->still) continue;
            Vec3 q = frame.toLight * it->center;
            frame.casterDiscs.push_back({q.x, q.y, q.z - it->radius, it->radius});
        }
    DrawCasters(casters, box, lp, frame.lightDir);
    glDisable(GL_POLYGON_OFFSET_FILL);
    std::copy(lp, lp + 6, frame.lightPlanes);
    frame.shadowTexel = box.texel;
    frame.casters.clear();
    for (const RenderItem& it : frame.opaque) {
        if (!it.castShadows) continue;
        if (it.mesh->chunks.empty()) {
            if (SphereVisible(lp, it.center, it.radius))
                frame.casters.push_back({it.center, it.radius, {}, &it});
            continue;
        }
        float scale = MaxScale(it.model);
        for (const MeshChunks::Chunk& c : it.mesh->chunks) {
            Vec3 wc = it.model.MultiplyPoint3x4(c.center);
            float wr = c.radius * scale;
            if (!SphereVisible(lp, wc, wr)) continue;
            frame.casters.push_back({wc, wr, WorldHalfSize(it.model, c.halfSize), &it});
        }
    }
}

bool GlShadowPass::StartMap(ShadowBox& box, const GlFrame& frame) {
    // Still meshes (the road, the endless mode's pieces) stay put: their depth comes from the
    // cache.
    std::vector<const RenderItem*> still;
    if (frame.owner->cacheStillShadows)
        for (const RenderItem& it : frame.opaque)
            if (it.castShadows && it.still) still.push_back(&it);
    // The copy costs per texel of the box; drawing costs per triangle and per texel the
    // casters cover: the cache pays for dense casters, and for casters that fill the box.
    if (!still.empty()) {
        Plane bp[6];
        FrustumPlanes(box.renderVP, bp);
        long triangles = 0;
        double covered = 0;
        for (const RenderItem* it : still) {
            triangles += _drawer.DrawMesh(*it->mesh, it->model, bp, false, GlDrawer::PartSelect{},
                                          true, true);
            covered += CoveredTexels(*it, bp, frame.lightDir, box.texel);
        }
        double draw = static_cast<double>(triangles) * kTexelsPerStillTriangle +
                      covered * kCopiedTexelsPerCoveredTexel;
        if (draw < static_cast<double>(box.width) * box.height) still.clear();
    }
    // The cache's copy fills the box; a clear before it would make the copy wait for the
    // driver's threads.
    if (!still.empty() && DrawStillCasters(box, still, frame.lightDir, *frame.stats)) return true;
    // The whole map: the box and the texel past it, where filtering at the box's edge must
    // read full light rather than an older frame.
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, box.width, box.height);
    glClear(GL_DEPTH_BUFFER_BIT);
    return false;
}

void GlShadowPass::DrawCasters(const std::vector<const RenderItem*>& casters, const ShadowBox& box,
                               const Plane lp[6], Vec3 lightDir) {
    const Mat4& lightVP = box.renderVP;
    auto casterMesh = [&](const RenderItem& it) { return CasterMesh(it, box.texel); };
    for (const GlDrawer::Batch& b : GlDrawer::MakeBatches(casters, false, casterMesh)) {
        if (b.mesh == _drawer.impostor()) {
            if (!_depthDisc) continue;
            _depthDisc.Use();
            glUniformMatrix4fv(_depthDisc.Uniform("uViewProj"), 1, GL_FALSE, lightVP.m);
            glUniform3f(_depthDisc.Uniform("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
            glDisable(GL_CULL_FACE);
            _drawer.DrawInstanced(b, false);
            glEnable(GL_CULL_FACE);
            _depth.Use();
            continue;
        }
        if (b.items.size() == 1 || !_depthInstanced) {
            for (const RenderItem* it : b.items) {
                glUniformMatrix4fv(_depth.Uniform("uModel"), 1, GL_FALSE, it->model.m);
                _drawer.DrawMesh(*b.mesh, it->model, lp, false, GlDrawer::PartSelect{}, true);
            }
            continue;
        }
        _depthInstanced.Use();
        glUniformMatrix4fv(_depthInstanced.Uniform("uViewProj"), 1, GL_FALSE, lightVP.m);
        _drawer.DrawInstanced(b, false);
        _depth.Use();
    }
}

void GlShadowPass::MarkReceivers(GlFrame& frame, const GpuMesh* impostor) {
    // The fog factor is exactly 1 nearer than both its start and its end.
    frame.fogFrom = std::min(RenderSettings::fogStartDistance, RenderSettings::fogEndDistance);
    for (auto* list : {&frame.opaque, &frame.transparent})
        for (RenderItem& it : *list) {
            it.shadowed = frame.shadows && it.mesh && it.receiveShadows && it.material->lit() &&
                          SphereVisible(frame.lightPlanes, it.center, it.radius);
            // A long mesh decides part by part (GlDrawer::PartKey); a still mesh as a whole.
            if (it.shadowed && it.still && it.mesh->chunks.empty() && frame.partsNeedDiscs)
                it.shadowed = ShadowMayReach(frame, it.center, it.radius);
            if (it.mesh)
                it.fogged = RenderSettings::fog &&
                            Distance(it.center, frame.eye) + it.radius > frame.fogFrom;
            // Impostors are few pixels each: one program for all of them costs less memory
            // than the look-ups it would save.
            if (it.mesh == impostor) {
                it.shadowed = frame.shadows && it.receiveShadows && it.material->lit();
                it.fogged = RenderSettings::fog;
            }
        }
}

GlShadowPass::ShadowBox GlShadowPass::FitShadowBox(const Camera& cam, Vec3 lightDir,
                                                   float shadowDistance,
                                                   const std::vector<RenderItem>& opaque) const {
    // The box holds the part of the view nearer than the shadow distance (and the fog's end),
    // at the preset's texel size, so no texel goes to what the camera cannot see.
    float range = std::min(shadowDistance, cam.farClipPlane);
    if (RenderSettings::fog) range = std::min(range, RenderSettings::fogEndDistance);
    float nearZ = std::max(cam.nearClipPlane, 0.01f);
    range = std::max(range, nearZ + 0.01f);
    Quat lr = LookRotation(lightDir, std::fabs(lightDir.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    Quat toLight = Conjugate(lr);
    const Transform& t = cam.transform();
    Vec3 eye = t.position(), fwd = t.forward(), right = t.right(), up = t.up();
    float tanY = std::tan(cam.fieldOfView * kDeg2Rad * 0.5f), tanX = tanY * cam.GetAspect();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (float z : {nearZ, range})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                Vec3 q = toLight * (eye + fwd * z + right * (sx * z * tanX) + up * (sy * z * tanY));
                lo = MinOf(lo, q);
                hi = MaxOf(hi, q);
            }
    // Casters in view may stand between the light and that part of the view.
    for (const RenderItem& it : opaque) {
        if (!it.castShadows) continue;
        Vec3 q = toLight * it.center;
        if (q.x + it.radius < lo.x || q.x - it.radius > hi.x || q.y + it.radius < lo.y ||
            q.y - it.radius > hi.y)
            continue;
        lo.z = std::min(lo.z, q.z - it.radius);
    }
    ShadowBox box;
    // Whole texels on a fixed grid, so shadow edges do not crawl as the camera moves; the
    // texel grows in steps only when the view is wider than the map at the preset's size.
    float texel = shadowDistance / _shadowSize;
    float wide = std::max(hi.x - lo.x, hi.y - lo.y) / (_shadowSize - 1);
    while (texel < wide) texel *= 1.25f;
    box.left = static_cast<int>(std::floor(lo.x / texel));
    box.bottom = static_cast<int>(std::floor(lo.y / texel));
    float left = box.left * texel, bottom = box.bottom * texel;
    box.width = std::clamp(static_cast<int>(std::ceil((hi.x - left) / texel)), 1, _shadowSize);
    box.height = std::clamp(static_cast<int>(std::ceil((hi.y - bottom) / texel)), 1, _shadowSize);
    box.view = Mat4::View({0, 0, 0}, lr);
    box.toLight = toLight;
    box.texel = texel;
    // The depth range the shader's bias was tuned for, longer only when the view needs it.
    float zn = lo.z - 1;
    box.zNeed = hi.z + 1;
    box.SetDepthRange(zn, std::max(box.zNeed, zn + shadowDistance * 3), _shadowSize, _shadowSize);
    return box;
}

void GlShadowPass::ShadowBox::SetDepthRange(float nearZ, float farZ, int mapWidth, int mapHeight) {
    zn = nearZ;
    zf = farZ;
    float l = left * texel, b = bottom * texel;
    renderVP = Mat4::Ortho(l, l + width * texel, b, b + height * texel, zn, zf) * view;
    sampleVP = Mat4::Ortho(l, l + mapWidth * texel, b, b + mapHeight * texel, zn, zf) * view;
    uvMax = {static_cast<float>(width) / mapWidth, static_cast<float>(height) / mapHeight};
}

void GlShadowPass::SizeShadowMap(ShadowBox& box) {
    // Software GL clears a whole target tile by tile for almost nothing, but a scissored
    // clear is drawn as a quad through every texel; a map the size of the box is cleared
    // whole. The box keeps its size while the camera's view does, so this rarely reallocates.
    int needW = std::min(box.width + 1, _shadowSize), needH = std::min(box.height + 1, _shadowSize);
    auto roomy = [&](int have, int need) { return have >= need && have <= need + kShadowMapSlack; };
    if (!roomy(_shadowMapW, needW) || !roomy(_shadowMapH, needH)) {
        _shadowMapW = std::min(needW + kShadowMapSlack / 2, _shadowSize);
        _shadowMapH = std::min(needH + kShadowMapSlack / 2, _shadowSize);
        GlTargets::DepthTexture(_shadowFbo, _shadowTex, _shadowMapW, _shadowMapH, true);
    }
    box.SetDepthRange(box.zn, box.zf, _shadowMapW, _shadowMapH);
}

bool GlShadowPass::DrawStillCasters(ShadowBox& box, const std::vector<const RenderItem*>& still,
                                    Vec3 lightDir, Renderer::Stats& stats) {
    CasterCache& c = _cache;
    std::vector<CasterCache::Entry> entries;
    for (const RenderItem* it : still) entries.push_back({it->mesh, it->mesh->uploads, it->model});
    auto same = [](const CasterCache::Entry& a, const CasterCache::Entry& b) {
        return a.mesh == b.mesh && a.uploads == b.uploads &&
               std::equal(a.model.m, a.model.m + 16, b.model.m);
    };
    const ShadowBox& r = c.region;
    bool fits = c.valid && c.size == _shadowSize && r.texel == box.texel &&
                c.lightDir == lightDir && box.left >= r.left && box.bottom >= r.bottom &&
                box.left + box.width < r.left + r.width &&
                box.bottom + box.height < r.bottom + r.height && box.zn >= r.zn &&
                box.zNeed <= r.zf && entries.size() == c.entries.size() &&
                std::equal(entries.begin(), entries.end(), c.entries.begin(), same);
    if (!fits) {
        // Room to move in every direction; without it the cache would be redrawn every frame.
        int marginX = (_shadowSize - box.width) / 2, marginY = (_shadowSize - box.height) / 2;
        if (std::min(marginX, marginY) < kStillCasterMargin) {
            c.valid = false;
            return false;
        }
        if (!_cacheFbo) {
            glGenFramebuffers(1, &_cacheFbo);
            glGenTextures(1, &_cacheTex);
        }
        if (c.size != _shadowSize) {
            GlTargets::DepthTexture(_cacheFbo, _cacheTex, _shadowSize, _shadowSize, false);
            c.size = _shadowSize;
        }
        // A little more depth range than the box's, so casters may rise and the view reach
        // on (its far end moves with the view every frame) without a redraw. Kept short: a
        // longer range stretches the depth offsets and moves the thin shadows of walls.
        float nearPad = (box.zf - box.zn) * kStillCacheNearPad;
        float farPad = (box.zf - box.zn) * kStillCacheFarPad;
        ShadowBox wide = box;
        wide.left = box.left - marginX;
        wide.bottom = box.bottom - marginY;
        wide.width = box.width + 2 * marginX;
        wide.height = box.height + 2 * marginY;
        wide.SetDepthRange(box.zn - nearPad, box.zf + farPad, _shadowSize, _shadowSize);
        glBindFramebuffer(GL_FRAMEBUFFER, _cacheFbo);
        glViewport(0, 0, wide.width, wide.height);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv(_depth.Uniform("uViewProj"), 1, GL_FALSE, wide.renderVP.m);
        Plane planes[6];
        FrustumPlanes(wide.renderVP, planes);
        for (const RenderItem* it : still) {
            glUniformMatrix4fv(_depth.Uniform("uModel"), 1, GL_FALSE, it->model.m);
            _drawer.DrawMesh(*it->mesh, it->model, planes, false, GlDrawer::PartSelect{}, true);
        }
        c.valid = true;
        c.region = wide;
        c.lightDir = lightDir;
        c.entries = std::move(entries);
        stats.stillCasterDraws = 1;
    }
    // The box's depths must mean what the cache's do.
    box.SetDepthRange(c.region.zn, c.region.zf, _shadowMapW, _shadowMapH);
    // The box and a texel more, as the clear would take: nothing of an older frame stays.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _cacheFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _shadowFbo);
    int sx = box.left - c.region.left, sy = box.bottom - c.region.bottom;
    int w = std::min(box.width + 1, _shadowMapW), h = std::min(box.height + 1, _shadowMapH);
    glBlitFramebuffer(sx, sy, sx + w, sy + h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, box.width, box.height);
    return true;
}

double GlShadowPass::CoveredTexels(const RenderItem& it, const Plane planes[6], Vec3 lightDir,
                                   float texel) {
    // Faces turned away from the light are culled; the rest cover their area across it.
    if (it.mesh->chunks.empty()) {
        // A still mesh of its own (a box): what its world box covers across the light.
        if (!SphereVisible(planes, it.center, it.radius)) return 0;
        Vec3 h = it.full ? it.WorldHalf() : WorldHalfSize(it.model, it.mesh->halfSize);
        double area = 4.0 * (h.y * h.z * std::fabs(lightDir.x) + h.x * h.z * std::fabs(lightDir.y) +
                             h.x * h.y * std::fabs(lightDir.z));
        return area / (static_cast<double>(texel) * texel);
    }
    float scale = MaxScale(it.model);
    double area = 0;
    for (const MeshChunks::Chunk& c : it.mesh->chunks) {
        if (!SphereVisible(planes, it.model.MultiplyPoint3x4(c.center), c.radius * scale))
            continue;
        float across = -Dot(it.model.MultiplyVector(c.areaNormal), lightDir) * scale;
        if (across > 0) area += across;
    }
    return area / (static_cast<double>(texel) * texel);
}

GpuMesh* GlShadowPass::CasterMesh(const RenderItem& it, float texel) {
    if (!it.allowLod || !it.full || texel <= 0) return it.mesh;
    float texels = it.radius / texel;
    if (it.sphereRadius > 0 && texels < kShadowLod1Texels) return _drawer.impostor();
    int level = texels < kShadowLod2Texels ? 2 : (texels < kShadowLod1Texels ? 1 : 0);
    if (it.mesh != _drawer.impostor() && level <= it.lodLevel) return it.mesh;
    if (level == 0) return it.full;
    auto src = it.full->source.lock();
    if (!src) return it.mesh;
    std::shared_ptr<MeshData>& lod = level == 2 ? it.full->lod2 : it.full->lod1;
    if (!lod) lod = Meshes::Simplified(*src, level == 2 ? 3 : 6);
    std::shared_ptr<MeshData> hold = lod;
    GpuMesh* m = _resources.MeshFor(hold);
    return m ? m : it.mesh;
}

}  // namespace platform
