#pragma once
// Draws the depth of the shadow casters, seen from the light, into the shadow map: a box
// fitted to the view up to the preset's shadow distance, long still meshes from a cached
// depth map, small casters from their coarse forms and small spheres as discs.
#include <vector>

#include "platform/render/gl/GlDrawer.h"
#include "platform/render/gl/GlFrame.h"
#include "platform/render/gl/GlProgram.h"

namespace platform {

class Camera;
struct RenderPreset;

class GlShadowPass {
public:
    GlShadowPass(GlResources& resources, GlDrawer& drawer)
        : _resources(resources), _drawer(drawer) {}
    GlShadowPass(const GlShadowPass&) = delete;
    GlShadowPass& operator=(const GlShadowPass&) = delete;
    ~GlShadowPass();
    // depthProgram draws plain depth (any colour; none is written).
    void Init(unsigned depthProgram);
    // Follows the preset's map size; call every frame.
    void SyncPreset(const RenderPreset& preset);
    // Fills the shadow map and the frame's light view (lightVP, shadowVP, lightPlanes, ...).
    void Run(GlFrame& frame, float shadowDistance);
    unsigned shadowTexture() const { return _shadowTex; }
    // The cached casters may name a freed mesh.
    void ForgetCache() { _cache.valid = false; }

    // Which items sample the shadow map and which fog, now that the box is known: outside
    // the box the look-up finds full light, so what lies wholly outside it does without one.
    static void MarkReceivers(GlFrame& frame, const GpuMesh* impostor);

private:
    // The light's view of the shadow map: drawn into its lower-left width x height texels.
    struct ShadowBox {
        Mat4 renderVP, sampleVP;
        Vec2 uvMax{1, 1};
        int width = 1, height = 1;
        float texel = 1;
        // Lower-left corner in whole texels of the light's view, and the depth range: zn to
        // zf, of which casters and view need up to zNeed.
        int left = 0, bottom = 0;
        float zn = 0, zf = 1, zNeed = 1;
        Mat4 view;
        Quat toLight;  // world to the light's view, whose z grows away from the light
        // Also where the box lies in a map of mapWidth x mapHeight texels (sampleVP, uvMax).
        void SetDepthRange(float nearZ, float farZ, int mapWidth, int mapHeight);
    };
    ShadowBox FitShadowBox(const Camera& cam, Vec3 lightDir, float shadowDistance,
                           const std::vector<RenderItem>& opaque) const;
    // Sizes the shadow map to the box and a texel more (kept while the box stays about that
    // size) and places the box in it.
    void SizeShadowMap(ShadowBox& box);
    // Copies the still casters' depth from the cache, or clears the map; true for the copy.
    bool StartMap(ShadowBox& box, const GlFrame& frame);
    // Draws the still casters into the cache (when it no longer covers the box) and copies
    // them into the shadow map; false when the box is too wide to leave the cache any margin.
    bool DrawStillCasters(ShadowBox& box, const std::vector<const RenderItem*>& still,
                          Vec3 lightDir, Renderer::Stats& stats);
    void DrawCasters(const std::vector<const RenderItem*>& casters, const ShadowBox& box,
                     const Plane lightPlanes[6], Vec3 lightDir);
    // About how many shadow-map texels a long mesh's parts inside planes cover.
    static double CoveredTexels(const RenderItem& it, const Plane planes[6], Vec3 lightDir,
                                float texel);
    // The mesh the item casts its shadow with, given the world size of a shadow-map texel.
    GpuMesh* CasterMesh(const RenderItem& it, float texel);

    GlResources& _resources;
    GlDrawer& _drawer;
    GlProgram _depth, _depthInstanced, _depthDisc;
    unsigned _shadowFbo = 0, _shadowTex = 0;
    int _shadowSize = 0;                   // the preset's: a texel is shadowDistance / size
    int _shadowMapW = 0, _shadowMapH = 0;  // the texture's, no larger than the box needs
    // The depth of casters that stay put (long meshes: the road), drawn once over a region
    // wider than the shadow box and copied into the shadow map while the box stays inside it.
    struct CasterCache {
        bool valid = false;
        int size = 0;
        ShadowBox region;  // the light's view it was drawn with
        Vec3 lightDir{};
        struct Entry {
            const GpuMesh* mesh;
            uint32_t uploads;
            Mat4 model;
        };
        std::vector<Entry> entries;
    } _cache;
    unsigned _cacheFbo = 0, _cacheTex = 0;
};

}  // namespace platform
