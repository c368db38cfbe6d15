#pragma once
// What the passes of one frame share: the items the collect pass found in the scene, the
// view they were found for, and what the shadow pass leaves to the passes after it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Renderer.h"
#include "platform/render/gl/GlResources.h"

namespace platform {

class Camera;
class Light;
class Material;
class Texture;

// A frustum side: points p with Dot(n, p) + d >= 0 are inside.
struct Plane {
    Vec3 n;
    float d;
};
// Inline: culling tests every part of a long mesh, several times a frame.
inline void FrustumPlanes(const Mat4& vp, Plane out[6]) {
    auto row = [&](int r) { return Vec4{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        float len = Length(p[i].xyz());
        out[i] = {p[i].xyz() / (len > 0 ? len : 1), p[i].w / (len > 0 ? len : 1)};
    }
}

inline bool SphereVisible(const Plane planes[6], Vec3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (Dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

// The largest scale of the matrix's axes.
inline float MaxScale(const Mat4& m) {
    float sx = Length(Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)});
    float sy = Length(Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)});
    float sz = Length(Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)});
    return std::max(sx, std::max(sy, sz));
}

// The half size of the world box that holds a box of half size h about a point, moved by m.
inline Vec3 WorldHalfSize(const Mat4& m, Vec3 h) {
    Vec3 half;
    for (int a = 0; a < 3; ++a)
        half[a] =
            std::fabs(m.at(a, 0)) * h.x + std::fabs(m.at(a, 1)) * h.y + std::fabs(m.at(a, 2)) * h.z;
    return half;
}

// Corner k (0 to 7, one bit an axis) of the box of half size h about center.
inline Vec3 BoxCorner(Vec3 center, Vec3 h, int k) {
    return center + Vec3{k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z};
}

// One thing to draw: a mesh with its material, or quads (text, sprites, particles).
struct RenderItem {
    GpuMesh* mesh = nullptr;
    // The mesh as loaded, which keeps the coarser forms; mesh may be one of them.
    GpuMesh* full = nullptr;
    bool allowLod = false;
    Vec3 center{};
    float radius = 0;
    // Lit, asks for shadows and its bounds touch the shadow box: only then does it sample.
    bool shadowed = false;
    // Reaches past the fog's start: nearer than that the fog leaves every pixel as it is.
    bool fogged = true;
    int lodLevel = 0;  // 0 the mesh itself, 1 and 2 its coarser forms
    // Above 0 when it may be drawn as a sphere impostor about center (mesh is then the
    // impostor's quad where it is): a sphere with a plain opaque material, evenly scaled.
    float sphereRadius = 0;
    Mat4 model;
    const Material* material = nullptr;
    std::shared_ptr<Material> materialHold;
    bool castShadows = true, receiveShadows = true;
    // A long mesh, or one its renderer says never moves: cached in the shadow pass.
    bool still = false;
    float distance = 0;
    // Quads (text, sprites, particles): vertices in world space.
    std::vector<float> quads;
    std::shared_ptr<Texture> texture;

    // The half size of the world box about center that holds the mesh as loaded.
    Vec3 WorldHalf() const { return WorldHalfSize(model, full->halfSize); }
};

struct GlFrame {
    Renderer* owner = nullptr;
    Renderer::Stats* stats = nullptr;
    Camera* cam = nullptr;
    Light* light = nullptr;
    // The size drawn at (the render scale's) and the window's.
    int width = 1, height = 1, windowWidth = 1, windowHeight = 1;

    // Collect: opaque front to back, transparent back to front.
    std::vector<RenderItem> opaque, transparent;
    Vec3 eye{};
    Plane viewPlanes[6];
    bool fogCull = false;
    // The fog factor is exactly 1 nearer than this.
    float fogFrom = 0;

    // Shadow: the light's view as drawn and as sampled (where the box lies in the map).
    bool shadows = false;
    Vec3 lightDir{0, -1, 0};
    Mat4 lightVP, shadowVP;
    Vec2 shadowMax{1, 1};
    Plane lightPlanes[6];
    Quat toLight;
    // The casters other than still ones, in the light's view: x, y, nearest z, radius. Only
    // filled when still meshes take their shadows from these alone (partsNeedDiscs).
    std::vector<Vec4> casterDiscs;
    bool partsNeedDiscs = false;
    // Every caster in the shadow map, long meshes part by part: world centre and radius,
    // and for a part the half size of the world box about the centre that holds it (zero
    // for the others). A flat receiver samples the map only where one of these can throw
    // its shadow.
    struct Caster {
        Vec3 center;
        float radius;
        Vec3 halfSize;
        const RenderItem* item;  // the caster, for a part its long mesh
    };
    std::vector<Caster> casters;
    // The world size of a shadow-map texel.
    float shadowTexel = 0;

    // The scene goes straight to the window, not through a texture.
    bool direct = false;
    // Seconds by the renderer's own frame count at 60 a second, for what moves on its own
    // (the sea): screenshots at a given frame stay the same whatever the machine's speed.
    float time = 0;
};

// Whether one of the casters that move (casterDiscs) may shadow a sphere at center.
inline bool ShadowMayReach(const GlFrame& frame, Vec3 center, float radius) {
    // A caster's shadow is the cylinder behind its sphere along the light.
    Vec3 q = frame.toLight * center;
    for (const Vec4& d : frame.casterDiscs) {
        float dx = d.x - q.x, dy = d.y - q.y, reach = d.w + radius;
        if (dx * dx + dy * dy <= reach * reach && d.z <= q.z + radius) return true;
    }
    return false;
}

}  // namespace platform
