/*
 * Turns the scene tree into the two draw lists of one frame. Run first stores the frame pointer,
 * the view planes, the eye and the camera's scale and axes; the Add methods and Visible read
 * these, so they work only from within Run's walk. A mesh goes to the opaque or the transparent
 * list by its material, after PickForm may have swapped its form. Texts, sprites and particles
 * become world-space quads and join the transparent list. Sorting comes last, once every distance
 * is known.
 */
#include "platform/render/gl/GlCollectPass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextAtlas.h"
#include "platform/render/TextMesh.h"
#include "platform/render/gl/GlDrawer.h"

namespace platform {

namespace {

// Meshes of fewer triangles are cheap enough to draw whole at any distance.
constexpr int kLodTriangles = 200;

// kNone is 0 and so a valid cached answer, apart from the -1 that marks a type not yet looked up.
enum class Drawable : signed char { kNone, kMesh, kText, kSprite, kParticles };

// What a component draws. The answer is kept per concrete type (by its slot), so the walk
// over every component of the scene casts once per type, not per component and frame.
Drawable DrawableOf(Component* c) {
    // One table per thread, so it needs no lock.
    thread_local std::vector<signed char> known;  // by type slot; -1 not yet known
    int slot = c->TypeSlot();
    if (slot >= 0 && static_cast<size_t>(slot) < known.size() && known[slot] >= 0)
        return static_cast<Drawable>(known[slot]);
    // The first cast that succeeds wins. A component with a negative slot comes through here on
    // every call, as its answer cannot be stored.
    Drawable d = ComponentCast<MeshRenderer>(c)     ? Drawable::kMesh
                 : ComponentCast<TextMesh>(c)       ? Drawable::kText
                 : ComponentCast<SpriteRenderer>(c) ? Drawable::kSprite
                 : ComponentCast<ParticleSystem>(c) ? Drawable::kParticles
                                                    : Drawable::kNone;
    if (slot >= 0) {
        // Slots passed over by the growth stay unknown: slot 5 on an empty table makes six
        // entries, with 0 to 4 at -1.
        if (static_cast<size_t>(slot) >= known.size()) known.resize(slot + 1, -1);
        known[slot] = static_cast<signed char>(d);
    }
    return d;
}

// The largest over the smallest scale of the matrix's axes.
float ScaleSpread(const Mat4& m) {
    float a = Length(m.MultiplyVector({1, 0, 0})), b = Length(m.MultiplyVector({0, 1, 0})),
          c = Length(m.MultiplyVector({0, 0, 1}));
    float lo = std::min({a, b, c});
    // Scales of 2, 2 and 3 give 1.5. A flattened axis gives a huge spread instead of a division by
    // zero, which rules out the impostor in AddMesh.
    return lo > 0 ? std::max({a, b, c}) / lo : 1e30f;
}

}  // namespace

void GlCollectPass::Run(Scene& scene, GlFrame& frame, bool fallback) {
    _frame = &frame;
    _fallback = fallback;
    frame.opaque.clear();
    frame.transparent.clear();
    const Camera& cam = *frame.cam;
    Quat camRot = cam.transform().rotation();
    Mat4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
    FrustumPlanes(vp, frame.viewPlanes);
    frame.eye = cam.transform().position();
    frame.fogCull = RenderSettings::fog && RenderSettings::cullFogged;
    // Pixels that one world unit covers at distance 1. With a height of 1080 and a 90 degree field
    // this is 540, so a radius of 2 at distance 10 spans 108 pixels.
    _pxPerUnitAt1 = Screen::height() * 0.5f / std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
    _camRight = camRot * Vec3::Right();
    _camUp = camRot * Vec3::Up();

    for (auto& root : scene.roots()) {
        root->VisitTree(false, [&](const GameObject& go) {
            for (auto& comp : go.components()) {
                Component* c = comp.get();
                if (!c->enabled()) continue;
                // The static casts below rely on DrawableOf having proved the type with
                // ComponentCast.
                switch (DrawableOf(c)) {
                    case Drawable::kMesh:
                        AddMesh(go, *static_cast<MeshRenderer*>(c));
                        break;
                    case Drawable::kText:
                        AddText(go, *static_cast<TextMesh*>(c));
                        break;
                    case Drawable::kSprite:
                        AddSprite(go, *static_cast<SpriteRenderer*>(c));
                        break;
                    case Drawable::kParticles:
                        AddParticles(go, *static_cast<ParticleSystem*>(c));
                        break;
                    case Drawable::kNone:
                        break;
                }
            }
            return true;
        });
    }
    std::sort(frame.opaque.begin(), frame.opaque.end(),
              [](const RenderItem& a, const RenderItem& b) { return a.distance < b.distance; });
    // Stable, so that blended items at equal distance keep the order of the walk, which decides
    // which one ends up on top.
    std::stable_sort(
        frame.transparent.begin(), frame.transparent.end(),
        [](const RenderItem& a, const RenderItem& b) { return a.distance > b.distance; });
}

bool GlCollectPass::Visible(Vec3 c, float r) const {
    if (!SphereVisible(_frame->viewPlanes, c, r)) return false;
    // Fog hides a sphere only when its nearest point is past the end: with the end at 100, a
    // centre at 110 and a radius of 15 still shows.
    if (_frame->fogCull && Distance(c, _frame->eye) - r > RenderSettings::fogEndDistance)
        return false;
    return true;
}

void GlCollectPass::AddMesh(const GameObject& go, const MeshRenderer& mr) {
    // One error material serves every renderer that has none of its own.
    static auto error = Material::ErrorMaterial();
    auto* mf = go.GetComponent<MeshFilter>();
    if (!mf || !mf->mesh) return;
    GpuMesh* g = _resources.MeshFor(mf->mesh);
    if (!g || g->indexCount == 0) return;
    RenderItem it;
    it.model = go.transform().localToWorldMatrix();
    Vec3 wc = it.model.MultiplyPoint3x4(g->center);
    float scale = MaxScale(it.model);
    float wr = g->radius * scale;
    if (!Visible(wc, wr)) {
        ++_frame->stats->culled;
        return;
    }
    it.distance = Distance(wc, _frame->eye);
    if (!g->chunks.empty()) {
        // A long mesh sorts by its nearest part in view, not its far-off centre, so it draws
        // before what it hides (the sea under a road).
        float nearest = it.distance;
        // Parts out of view do not count: a centre at 80 with visible parts at 30 and 55 sorts at
        // 30. With no part in view, or none nearer, the centre's distance stays.
        for (const MeshChunks::Chunk& ch : g->chunks) {
            Vec3 cc = it.model.MultiplyPoint3x4(ch.center);
            if (SphereVisible(_frame->viewPlanes, cc, ch.radius * scale))
                nearest = std::min(nearest, Distance(cc, _frame->eye));
        }
        it.distance = nearest;
    }
    // PickForm may replace mesh, while full goes on naming the mesh's own form.
    it.mesh = it.full = g;
    it.center = wc;
    it.radius = wr;
    const Renderer& owner = *_frame->owner;
    it.allowLod = mr.allowLod && owner.lodPixels1 > 0 &&
                  mf->mesh->TriangleCount() >= static_cast<size_t>(kLodTriangles);
    // The hold is set first, since the plain pointer is taken from it and relies on it to keep the
    // material alive.
    it.materialHold = mr.material() ? mr.material() : error;
    it.material = it.materialHold.get();
    // A positive sphereRadius is what lets PickForm choose the impostor. An unevenly scaled sphere
    // is no longer round, so its spread must stay within the tolerance.
    if (it.allowLod && g->sphereRadius > 0 && !_fallback && !it.material->mainTexture &&
        !it.material->transparent && ScaleSpread(it.model) < 1 + GlResources::kSphereTolerance) {
        it.sphereRadius = g->sphereRadius * scale;
    }
    // Must follow the distance, full and sphereRadius, which PickForm reads.
    if (it.allowLod) PickForm(it, mf->mesh, wr);
    it.castShadows = mr.castShadows;
    it.still = mr.still || !g->chunks.empty();
    it.receiveShadows = mr.receiveShadows;
    (it.material->transparent ? _frame->transparent : _frame->opaque).push_back(std::move(it));
}

// Compares the radius on screen, in pixels, with the two limits, the impostor first and then the
// coarsest form. With limits of 40 and 15 and 540 pixels per unit, a radius of 0.5 at distance 20
// gives 13.5 pixels and so level 2; at distance 10 it gives 27 and level 1. The level 1 branch is
// reached only if lodPixels2 is below lodPixels1.
void GlCollectPass::PickForm(RenderItem& it, const std::shared_ptr<MeshData>& source,
                             float radius) {
    const Renderer& owner = *_frame->owner;
    Renderer::Stats& stats = *_frame->stats;
    GpuMesh* g = it.full;
    // The floor on the distance avoids dividing by zero when the eye sits at the centre.
    float px = radius / std::max(it.distance, 0.001f) * _pxPerUnitAt1;
    if (px < owner.lodPixels1 && it.sphereRadius > 0) {
        // Every pixel of the outline exact, for two triangles.
        it.mesh = _drawer.impostor();
        ++stats.lodDraws;
        ++stats.impostorDraws;
    } else if (px < owner.lodPixels2) {
        // Simplified on first need, then kept on the mesh for later frames and other items.
        if (!g->lod2) g->lod2 = Meshes::Simplified(*source, 3);
        auto lod = g->lod2;
        // If MeshFor gives nothing, the item keeps its full mesh and no LOD draw is counted.
        if (GpuMesh* l = _resources.MeshFor(lod)) it.mesh = l, it.lodLevel = 2, ++stats.lodDraws;
    } else if (px < owner.lodPixels1) {
        if (!g->lod1) g->lod1 = Meshes::Simplified(*source, 6);
        auto lod = g->lod1;
        if (GpuMesh* l = _resources.MeshFor(lod)) it.mesh = l, it.lodLevel = 1, ++stats.lodDraws;
    }
}

void GlCollectPass::AddText(const GameObject& go, const TextMesh& tm) {
    if (tm.text.empty() || tm.color.w <= 0) return;
    Mat4 model = go.transform().localToWorldMatrix();
    Vec3 pos = model.MultiplyPoint3x4({0, 0, 0});
    float scale = MaxScale(model);
    float dist = Distance(pos, _frame->eye);
    float lineWorld = tm.characterSize * scale;
    // Text too small to read is dropped before the atlas is asked for it, and is not counted as
    // culled.
    if (lineWorld / std::max(dist, 0.001f) * _pxPerUnitAt1 < _frame->owner->minTextPixels) return;
    // Rough bound before rasterising: a few characters per line.
    if (!Visible(pos, lineWorld * (1 + 0.6f * tm.text.size()))) {
        ++_frame->stats->culled;
        return;
    }
    TextAtlas::Entry text;
    if (!TextAtlas::Find(tm.text, tm.fontSize > 0 ? tm.fontSize : 64, tm.alignment, text)) return;
    // Local units per atlas pixel, with the same fallback size as the look-up: size 32 and
    // characterSize 0.5 make an entry 128 wide 2 units wide.
    float unit = tm.characterSize / static_cast<float>(tm.fontSize > 0 ? tm.fontSize : 64);
    float w = text.width * unit, h = text.height * unit;
    int a = static_cast<int>(tm.anchor);
    // The anchor's remainder by 3 picks the column and its quotient the row. Anchor 5 is column 2,
    // row 1: the quad runs from -w to 0 and is centred in height, so its right edge's middle sits
    // on the origin.
    float x0 = (a % 3 == 0) ? 0 : (a % 3 == 1 ? -w * 0.5f : -w);
    float y0 = (a / 3 == 0) ? -h : (a / 3 == 1 ? -h * 0.5f : 0);
    // The corners go round from the lower left, the order in which PushQuad pairs them with the
    // texture coordinates.
    Vec3 corners[4] = {model.MultiplyPoint3x4({x0, y0, 0}), model.MultiplyPoint3x4({x0 + w, y0, 0}),
                       model.MultiplyPoint3x4({x0 + w, y0 + h, 0}),
                       model.MultiplyPoint3x4({x0, y0 + h, 0})};
    RenderItem it;
    it.texture = text.texture;
    it.distance = dist;
    GlDrawer::PushQuad(it.quads, corners, text.uvMin, text.uvMax, tm.color);
    _frame->transparent.push_back(std::move(it));
}

void GlCollectPass::AddSprite(const GameObject& go, const SpriteRenderer& sr) {
    if (!sr.sprite || !sr.sprite->texture) return;
    const Sprite& s = *sr.sprite;
    Mat4 model = go.transform().localToWorldMatrix();
    float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100;
    float w = s.rect.z / ppu, h = s.rect.w / ppu;
    // The pivot is a fraction of the size: 0.5 on a width of 2 starts the quad at -1, and the
    // pivot lands on the object's origin.
    float x0 = -s.pivot.x * w, y0 = -s.pivot.y * h;
    Vec3 corners[4] = {model.MultiplyPoint3x4({x0, y0, 0}), model.MultiplyPoint3x4({x0 + w, y0, 0}),
                       model.MultiplyPoint3x4({x0 + w, y0 + h, 0}),
                       model.MultiplyPoint3x4({x0, y0 + h, 0})};
    Vec3 center = (corners[0] + corners[2]) * 0.5f;
    if (!Visible(center, Distance(corners[0], corners[2]) * 0.5f)) {
        ++_frame->stats->culled;
        return;
    }
    float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
    Vec2 uv0{s.rect.x / tw, s.rect.y / th},
        uv1{(s.rect.x + s.rect.z) / tw, (s.rect.y + s.rect.w) / th};
    // Only the texture coordinates swap, so the picture mirrors within the same rectangle and the
    // corners keep their winding.
    if (sr.flipX) std::swap(uv0.x, uv1.x);
    if (sr.flipY) std::swap(uv0.y, uv1.y);
    RenderItem it;
    it.texture = s.texture;
    it.distance = Distance(center, _frame->eye);
    GlDrawer::PushQuad(it.quads, corners, uv0, uv1, sr.color);
    _frame->transparent.push_back(std::move(it));
}

void GlCollectPass::AddParticles(const GameObject& go, const ParticleSystem& ps) {
    if (ps.particles().empty()) return;
    RenderItem it;
    // The whole system is one item with one place in the sorting, taken from its object's
    // position; its quads keep the order of the particle list.
    it.distance = Distance(go.transform().position(), _frame->eye);
    for (const auto& p : ps.particles()) {
        float hs = p.size * 0.5f;
        Color col = p.color;
        // Fades linearly with age: 1.5 of a lifetime of 2 leaves a quarter of the alpha.
        if (ps.fadeOut) col.w *= 1 - p.age / p.lifetime;
        // Built on the camera's axes, the quad faces the view whatever the object's rotation.
        // Particle positions are used as world points, without the object's matrix.
        Vec3 r = _camRight * hs, u = _camUp * hs;
        Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                           p.position - r + u};
        GlDrawer::PushQuad(it.quads, corners, {0, 0}, {1, 1}, col);
    }
    _frame->transparent.push_back(std::move(it));
}

}  // namespace platform
