#include "platform/render/gl/GlDrawer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/gl/GlResources.h"
#include "platform/render/gl/GlShaderVariants.h"

namespace platform {

namespace {

constexpr int kQuadFloats = GlDrawer::kQuadFloats;
constexpr int kMaxQuadsPerDraw = 16000;
// Per instance: the model matrix (4 columns) and the normal matrix (3 columns).
constexpr int kInstanceFloats = 16 + 9;

void PushVertex(std::vector<float>& v, Vec3 p, Vec2 uv, Color c) {
    v.insert(v.end(), {p.x, p.y, p.z, 0, 0, -1, uv.x, uv.y, c.x, c.y, c.z, c.w});
}

}  // namespace

GlDrawer::GlDrawer(GlResources& resources, GlShaderVariants& variants, GlFrame& frame)
    : _resources(resources), _variants(variants), _frame(frame) {}

GlDrawer::~GlDrawer() {
    glDeleteBuffers(1, &_instanceVbo);
    glDeleteVertexArrays(1, &_quadVao);
    glDeleteBuffers(1, &_quadVbo);
}

bool GlDrawer::Init() {
    glGenBuffers(1, &_instanceVbo);
    glGenVertexArrays(1, &_quadVao);
    glGenBuffers(1, &_quadVbo);
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    GlResources::BindVertexLayout(kQuadFloats, true);
    unsigned ibo = 0;
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    std::vector<uint16_t> idx;
    idx.reserve(kMaxQuadsPerDraw * 6);
    for (int q = 0; q < kMaxQuadsPerDraw; ++q) {
        uint16_t b = static_cast<uint16_t>(q * 4);
        idx.insert(idx.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                               static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * 2, idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glDeleteBuffers(1, &ibo);  // kept alive by the VAO

    // The impostors' quad: corners at -1 and 1, counter-clockwise seen from the eye; uploaded
    // like any mesh and kept alive here.
    _impostorQuad = std::make_shared<MeshData>();
    _impostorQuad->name = "Impostor";
    _impostorQuad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    _impostorQuad->indices = {0, 1, 2, 0, 2, 3};
    _impostor = _resources.MeshFor(_impostorQuad);
    return _impostor != nullptr;
}

void GlDrawer::PushQuad(std::vector<float>& v, const Vec3 corners[4], Vec2 uvMin, Vec2 uvMax,
                        Color c) {
    PushVertex(v, corners[0], uvMin, c);
    PushVertex(v, corners[1], {uvMax.x, uvMin.y}, c);
    PushVertex(v, corners[2], uvMax, c);
    PushVertex(v, corners[3], {uvMin.x, uvMax.y}, c);
}

int GlDrawer::PartKey(Vec3 center, float radius, bool shadowed, bool fogged) const {
    int key = 0;
    if (shadowed && SphereVisible(_frame.lightPlanes, center, radius) &&
        (!_frame.partsNeedDiscs || ShadowMayReach(_frame, center, radius)))
        key |= kPartShadowed;
    if (fogged && Distance(center, _frame.eye) + radius > _frame.fogFrom) key |= kPartFogged;
    return key;
}

bool GlDrawer::SplitsByShadowReach(const RenderItem& it) const {
    return _frame.owner->splitFlatReceivers && it.shadowed && _frame.shadows && it.mesh->planar && it.mesh->chunks.empty() &&
           it.material->lit() && _frame.cam;
}

bool GlDrawer::FlatReceiverOf(const RenderItem& it, FlatReceiver& out) const {
    const GpuMesh& mesh = *it.mesh;
    Mat4 inverseT = Inverse(it.model).Transposed();
    out.n = Normalize(inverseT.MultiplyVector(mesh.planeNormal));
    out.d = Dot(out.n, it.model.MultiplyPoint3x4(mesh.planeNormal * mesh.planeOffset));
    // Along the light, a caster's shadow reaches the plane this far from its foot, per unit of
    // the caster's radius; grazing light stretches it past any useful bound.
    float facing = Dot(out.n, _frame.lightDir);
    if (facing > -0.1f) return false;
    out.stretch = 1 / -facing;
    // The sides of the mesh's box across its plane (a plane along a mesh axis has four; any
    // other has none, and nothing is drawn onto it).
    out.sideCount = 0;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(mesh.planeNormal[a]) > 0.01f) continue;
        Vec3 axis{};
        axis[a] = 1;
        for (float sign : {1.0f, -1.0f}) {
            float edge = mesh.center[a] - sign * mesh.halfSize[a];
            Vec4 w = inverseT * Vec4{axis.x * sign, axis.y * sign, axis.z * sign, -sign * edge};
            if (out.sideCount < 4) out.sides[out.sideCount] = {w.xyz(), w.w};
            ++out.sideCount;
        }
    }
    // What is drawn onto the plane is lit as the plane, not patterned as it.
    if (out.sideCount != 4 || it.material->mainTexture || it.material->marks.on) out.sideCount = 0;
    return true;
}

bool GlDrawer::CastsOntoPlane(const RenderItem& caster, const FlatReceiver& plane, Vec3 center,
                              Vec3 halfSize) const {
    if (!_frame.owner->projectShadowsOnFlatReceivers || plane.sideCount == 0 ||
        !caster.castShadows || caster.sphereRadius > 0 || caster.mesh == _impostor)
        return false;
    // Where the map holds the whole shadow, it is sampled as any other: drawn flattened, a
    // road's faces overlap several deep on the plane and cost more than the look-ups.
    const float margin = 2 * _frame.shadowTexel;
    bool inMap = _frame.shadows;
    for (int k = 0; k < 8; ++k) {
        Vec3 corner = BoxCorner(center, halfSize, k);
        float height = Dot(plane.n, corner) - plane.d;
        if (height <= 0) return false;
        Vec3 image = corner + _frame.lightDir * (height * plane.stretch);
        for (int i = 0; i < 4; ++i)
            if (Dot(plane.sides[i].n, image) + plane.sides[i].d < 0) return false;
        for (int i = 0; i < 6 && inMap; ++i)
            inMap = Dot(_frame.lightPlanes[i].n, image) + _frame.lightPlanes[i].d >= margin;
    }
    return !inMap;
}

void GlDrawer::DrawShadowsOnPlane(const RenderItem& receiver, const FlatReceiver& plane) {
    if (!_frame.owner->projectShadowsOnFlatReceivers || plane.sideCount == 0) return;
    // The view's sides as seen from the plane: a point's image is inside a side's half space
    // when the point is inside this one (the image moves along the light by a linear amount).
    Plane view[6];
    float nl = Dot(plane.n, _frame.lightDir);
    for (int i = 0; i < 6; ++i) {
        const Plane& v = _frame.viewPlanes[i];
        float k = Dot(v.n, _frame.lightDir) / nl;
        Vec3 n = v.n - plane.n * k;
        float d = v.d + plane.d * k, len = Length(n);
        view[i] = len > 1e-6f ? Plane{n / len, d / len} : Plane{{}, d >= 0 ? 1.0f : -1e30f};
    }
    bool started = false;
    auto start = [&] {
        if (started) return;
        started = true;
        SetMaterial(*receiver.material, false, GlShaderVariants::kProjected, receiver.fogged,
                    receiver.mesh);
        glUniform4f(_variants.U("uPlane"), plane.n.x, plane.n.y, plane.n.z, plane.d);
        // The faces turned to the light, as in the map: their images keep their turn seen
        // from above the plane. The first to cover a pixel is enough, and pulled in front,
        // the receiver is not drawn behind it.
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    };
    for (const RenderItem& it : _frame.opaque) {
        if (&it == &receiver || !it.castShadows || !it.mesh || !it.full) continue;
        float scale = MaxScale(it.model);
        std::function<bool(const MeshChunks::Chunk&)> keep = [&](const MeshChunks::Chunk& c) {
            Vec3 wc = it.model.MultiplyPoint3x4(c.center);
            return SphereVisible(view, wc, c.radius * scale) &&
                   CastsOntoPlane(it, plane, wc, WorldHalfSize(it.model, c.halfSize));
        };
        if (it.mesh->chunks.empty() && (!SphereVisible(view, it.center, it.radius) ||
                                        !CastsOntoPlane(it, plane, it.center, it.WorldHalf())))
            continue;
        start();
        glUniformMatrix4fv(_variants.U("uModel"), 1, GL_FALSE, it.model.m);
        DrawMesh(*it.mesh, it.model, view, false, PartSelect{-1, false, false, &keep});
    }
    if (!started) return;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthFunc(GL_LEQUAL);
}

bool GlDrawer::ShadowReachRects(const RenderItem& it, const FlatReceiver& plane,
                                std::vector<Rect>& sampling, std::vector<Rect>& plain) const {
    sampling.clear();
    plain.clear();
    const Vec3 n = plane.n;
    const float d = plane.d, facing = Dot(n, _frame.lightDir), stretch = plane.stretch;
    // The shadow of a sphere on the plane is an ellipse about the foot of its centre: as long
    // as the radius times stretch along the light's way across the plane, the radius across.
    Vec3 along = _frame.lightDir - n * facing;
    along = Length(along) > 1e-3f ? Normalize(along) : Normalize(Cross(n, Vec3::Right()));
    Vec3 across = Cross(n, along);
    // Linear filtering and the bias read a texel or two past the caster's edge.
    float margin = 2 * _frame.shadowTexel * stretch;
    const int W = _frame.width, H = _frame.height;
    const int cols = (W + kReachCell - 1) / kReachCell, rows = (H + kReachCell - 1) / kReachCell;
    std::vector<uint8_t> mark(static_cast<size_t>(cols) * rows, 0);
    const Camera& cam = *_frame.cam;
    Mat4 vp = cam.projectionMatrix() * cam.worldToCameraMatrix();
    auto toScreen = [&](Vec3 p, float& x0, float& y0, float& x1, float& y1) {
        Vec4 q = vp * Vec4{p.x, p.y, p.z, 1};
        if (q.w <= 1e-4f) return false;
        float sx = (q.x / q.w * 0.5f + 0.5f) * W, sy = (q.y / q.w * 0.5f + 0.5f) * H;
        x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        return true;
    };
    for (const GlFrame::Caster& s : _frame.casters) {
        Vec3 c = s.center;
        // A flat mesh does not shadow its own lit side.
        if (c == it.center && s.radius == it.radius) continue;
        if (CastsOntoPlane(*s.item, plane, c,
                           s.halfSize != Vec3{} ? s.halfSize : s.item->WorldHalf()))
            continue;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        if (s.halfSize != Vec3{}) {
            // A part's box, cast along the light onto the plane: its shadow lies within the
            // corners' images (corners under the plane are moved up the light to it), far
            // tighter than its sphere's for a long, flat part.
            Vec3 h = s.halfSize + Vec3{1, 1, 1} * (2 * _frame.shadowTexel);
            Vec3 corner[8];
            float height[8], top = -1e30f;
            for (int k = 0; k < 8; ++k) {
                corner[k] = BoxCorner(c, h, k);
                height[k] = Dot(n, corner[k]) - d;
                top = std::max(top, height[k]);
            }
            if (top < 0) continue;  // under the plane: it shades only the unlit side
            for (int k = 0; k < 8; ++k)
                if (!toScreen(corner[k] + _frame.lightDir * (height[k] * stretch), x0, y0, x1, y1))
                    return false;
        } else {
            float height = Dot(n, c) - d;
            if (height < -s.radius) continue;  // under the plane: it shades only the unlit side
            // Where the light through its centre meets the plane (its own foot when it cuts it).
            Vec3 foot = c + _frame.lightDir * (std::max(height, 0.0f) * stretch);
            foot = foot - n * (Dot(n, foot) - d);
            Vec3 ea = along * (s.radius * stretch + margin), eb = across * (s.radius + margin);
            // The rectangle about that ellipse, on the screen; a corner behind the eye makes
            // the bound unknown.
            for (int k = 0; k < 4; ++k) {
                Vec3 p = foot + ea * (k & 1 ? 1.0f : -1.0f) + eb * (k & 2 ? 1.0f : -1.0f);
                if (!toScreen(p, x0, y0, x1, y1)) return false;
            }
        }
        if (x1 < 0 || y1 < 0 || x0 >= W || y0 >= H) continue;
        int c0 = std::max(0, static_cast<int>(x0) / kReachCell),
            c1 = std::min(cols - 1, static_cast<int>(x1) / kReachCell),
            r0 = std::max(0, static_cast<int>(y0) / kReachCell),
            r1 = std::min(rows - 1, static_cast<int>(y1) / kReachCell);
        for (int row = r0; row <= r1; ++row)
            std::fill(mark.begin() + row * cols + c0, mark.begin() + row * cols + c1 + 1, 1);
    }
    // Runs of like cells per row; a row whose runs match the one below extends its rectangles.
    std::vector<std::pair<int, int>> runs, below;  // (first column, mark) per run
    std::vector<size_t> open;                       // the rectangles of the row below, by run
    for (int row = 0; row < rows; ++row) {
        runs.clear();
        for (int col = 0; col < cols; ++col)
            if (col == 0 || mark[row * cols + col] != mark[row * cols + col - 1])
                runs.push_back({col, mark[row * cols + col]});
        int y = row * kReachCell, h = std::min(kReachCell, H - y);
        if (runs == below) {
            for (size_t k = 0; k < runs.size(); ++k) {
                std::vector<Rect>& list = runs[k].second ? sampling : plain;
                list[open[k]].h += h;
            }
            continue;
        }
        open.clear();
        for (size_t k = 0; k < runs.size(); ++k) {
            int x = runs[k].first * kReachCell;
            int end = k + 1 < runs.size() ? runs[k + 1].first * kReachCell : W;
            std::vector<Rect>& list = runs[k].second ? sampling : plain;
            open.push_back(list.size());
            list.push_back({x, y, std::min(end, W) - x, h});
        }
        below = runs;
    }
    return true;
}

void GlDrawer::DrawMeshItem(const RenderItem& it, int shadowedParts) {
    if (SplitsByShadowReach(it)) {
        if (shadowedParts == 0) return;
        std::vector<Rect> sampling, plain;
        FlatReceiver plane;
        const bool flat = FlatReceiverOf(it, plane);
        // Past the map, whether or not the look-ups can be bounded on the screen.
        if (flat) DrawShadowsOnPlane(it, plane);
        if (flat && ShadowReachRects(it, plane, sampling, plain)) {
            Mat4 nm = Inverse(it.model).Transposed();
            // Whole when one kind covers it all: no scissor then.
            bool whole = sampling.empty() || plain.empty();
            if (!whole) glEnable(GL_SCISSOR_TEST);
            for (bool samples : {false, true}) {
                const std::vector<Rect>& rects = samples ? sampling : plain;
                if (rects.empty()) continue;
                SetMaterial(*it.material, samples, 0, it.fogged, it.mesh);
                glUniformMatrix4fv(_variants.U("uModel"), 1, GL_FALSE, it.model.m);
                glUniformMatrix4fv(_variants.U("uNormalMat"), 1, GL_FALSE, nm.m);
                for (const Rect& r : rects) {
                    if (!whole) glScissor(r.x, r.y, r.w, r.h);
                    DrawMesh(*it.mesh, it.model, _frame.viewPlanes, _frame.fogCull, PartSelect{});
                    if (whole) break;
                }
            }
            if (!whole) glDisable(GL_SCISSOR_TEST);
            return;
        }
    }
    // A long mesh is drawn in up to four groups of its parts: each samples the shadow map
    // only if it touches the shadow box, and fogs only if it reaches past the fog's start.
    int keys = 1 << ((it.shadowed ? kPartShadowed : 0) | (it.fogged ? kPartFogged : 0));
    const bool split = !it.mesh->chunks.empty() && (it.shadowed || it.fogged);
    if (split) {
        keys = 0;
        float scale = MaxScale(it.model);
        for (const MeshChunks::Chunk& c : it.mesh->chunks)
            keys |= 1 << PartKey(it.model.MultiplyPoint3x4(c.center), c.radius * scale, it.shadowed,
                                 it.fogged);
    }
    Mat4 nm = it.material->lit() ? Inverse(it.model).Transposed() : Mat4::Identity();
    for (int key = 0; key < 4; ++key) {
        if (!(keys & (1 << key))) continue;
        if (shadowedParts >= 0 && ((key & kPartShadowed) != 0) != (shadowedParts == 1)) continue;
        SetMaterial(*it.material, key & kPartShadowed, 0, key & kPartFogged, it.mesh);
        glUniformMatrix4fv(_variants.U("uModel"), 1, GL_FALSE, it.model.m);
        if (it.material->lit()) glUniformMatrix4fv(_variants.U("uNormalMat"), 1, GL_FALSE, nm.m);
        PartSelect select{split ? key : -1, it.shadowed, it.fogged};
        DrawMesh(*it.mesh, it.model, _frame.viewPlanes, _frame.fogCull, select);
    }
}

int GlDrawer::DrawMesh(const GpuMesh& mesh, const Mat4& model, const Plane planes[6], bool fogCull,
                       PartSelect select, bool shadowPass, bool countOnly) {
    if (mesh.chunks.empty()) {
        if (countOnly) return mesh.indexCount / 3;
        glBindVertexArray(mesh.vao);
        glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr);
        ++_frame.stats->drawCalls;
        _frame.stats->triangles += mesh.indexCount / 3;
        return mesh.indexCount / 3;
    }
    if (!countOnly) glBindVertexArray(mesh.vao);
    int drawn = 0;
    float scale = MaxScale(model);
    float fogEnd = RenderSettings::fogEndDistance;
    // Parts whose every face is seen from behind would be culled by GL after all their
    // vertices were shaded; they are skipped here instead. The test runs in mesh space, which
    // keeps angles only for an unmirrored, evenly scaled transform.
    Vec3 sx{model.at(0, 0), model.at(1, 0), model.at(2, 0)},
        sy{model.at(0, 1), model.at(1, 1), model.at(2, 1)},
        sz{model.at(0, 2), model.at(1, 2), model.at(2, 2)};
    float lx = Length(sx), ly = Length(sy), lz = Length(sz);
    bool facing = Dot(Cross(sx, sy), sz) > 0 && std::fabs(lx - ly) < 0.01f * lx &&
                  std::fabs(lx - lz) < 0.01f * lx;
    Vec3 localView{};
    if (facing) {
        Mat4 inv = Inverse(model);
        localView =
            shadowPass ? inv.MultiplyVector(_frame.lightDir) : inv.MultiplyPoint3x4(_frame.eye);
    }
    // Runs of visible chunks that follow each other in the index list go out as one call.
    uint32_t runFirst = 0, runCount = 0;
    uint16_t runMin = 0, runMax = 0;
    auto flush = [&] {
        if (!runCount) return;
        drawn += static_cast<int>(runCount / 3);
        if (countOnly) {
            runCount = 0;
            return;
        }
        glDrawRangeElements(GL_TRIANGLES, runMin, runMax, static_cast<GLsizei>(runCount),
                            GL_UNSIGNED_SHORT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(runFirst) * 2));
        ++_frame.stats->drawCalls;
        _frame.stats->triangles += static_cast<int>(runCount / 3);
        runCount = 0;
    };
    for (const MeshChunks::Chunk& c : mesh.chunks) {
        bool seen;
        if (select.keep) {
            seen = (*select.keep)(c);
        } else {
            Vec3 wc = model.MultiplyPoint3x4(c.center);
            float wr = c.radius * scale;
            seen = SphereVisible(planes, wc, wr) &&
                   !(fogCull && Distance(wc, _frame.eye) - wr > fogEnd);
            if (seen && facing)
                seen = shadowPass ? !c.FacesAlong(localView) : !c.FacesAwayFrom(localView);
            if (seen && select.key >= 0)
                seen = PartKey(wc, wr, select.shadowed, select.fogged) == select.key;
        }
        if (!seen) {
            flush();
            continue;
        }
        if (runCount && runFirst + runCount == c.firstIndex) {
            runCount += c.indexCount;
            runMin = std::min(runMin, c.minVertex);
            runMax = std::max(runMax, c.maxVertex);
        } else {
            flush();
            runFirst = c.firstIndex;
            runCount = c.indexCount;
            runMin = c.minVertex;
            runMax = c.maxVertex;
        }
    }
    flush();
    return drawn;
}

void GlDrawer::SetMaterial(const Material& m, bool receiveShadows, int extraBits, bool fog,
                           const GpuMesh* mesh) {
    int bits = extraBits;
    if (m.mainTexture) bits |= GlShaderVariants::kTex;
    if (m.lit()) bits |= GlShaderVariants::kLit;
    if (m.lit() && mesh && mesh->flatFaces && !(extraBits & GlShaderVariants::kImpostor) &&
        _frame.owner->lightFlatFacesPerVertex) {
        bits |= GlShaderVariants::kVertexLight;
        ++_frame.stats->vertexLitDraws;
    }
    if (m.lit() && receiveShadows && _frame.shadows) bits |= GlShaderVariants::kShadow;
    if (fogThisPass && fog) bits |= GlShaderVariants::kFog;
    // Impostors have no surface coordinates to mark.
    if (m.marks.on && !(extraBits & GlShaderVariants::kImpostor)) bits |= GlShaderVariants::kMarks;
    if (m.waves.on) bits |= GlShaderVariants::kWaves;
    _variants.Use(bits);
    Color c = m.tint();
    Color e = m.emission();
    glUniform4f(_variants.U("uColor"), c.x, c.y, c.z, c.w);
    glUniform4f(_variants.U("uEmission"), e.x, e.y, e.z, e.w);
    if (bits & GlShaderVariants::kMarks)
        glUniform3f(_variants.U("uMarks"), m.marks.spacing, m.marks.strength, m.marks.lineWidth);
    if (bits & GlShaderVariants::kWaves)
        glUniform3f(_variants.U("uWaves"), m.waves.scale, m.waves.speed, m.waves.strength);
    if (bits & GlShaderVariants::kTex) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, _resources.TextureFor(m.mainTexture));
    }
}

std::vector<GlDrawer::Batch> GlDrawer::MakeBatches(
    const std::vector<const RenderItem*>& items, bool byMaterial,
    const std::function<const GpuMesh*(const RenderItem&)>& meshOf) {
    // Groups keep the order of their first item, so near groups still draw first.
    std::vector<Batch> out;
    std::map<std::tuple<const GpuMesh*, const Material*, int>, size_t> index;
    for (const RenderItem* it : items) {
        const GpuMesh* mesh = meshOf ? meshOf(*it) : it->mesh;
        if (!mesh->chunks.empty()) {  // culled part by part, never instanced
            out.push_back({mesh, {it}});
            continue;
        }
        auto key = byMaterial ? std::make_tuple(mesh, it->material, it->shadowed + 2 * it->fogged)
                              : std::make_tuple(mesh, nullptr, 0);
        auto [pos, fresh] = index.try_emplace(key, out.size());
        if (fresh) out.push_back({mesh, {}});
        out[pos->second].items.push_back(it);
    }
    return out;
}

void GlDrawer::DrawInstanced(const Batch& b, bool normals) {
    _instanceData.clear();
    for (const RenderItem* it : b.items) {
        _instanceData.insert(_instanceData.end(), it->model.m, it->model.m + 16);
        if (b.mesh == _impostor) {  // the centre and radius where the normal matrix goes
            Vec3 c = it->center;
            float r = it->sphereRadius;
            _instanceData.insert(_instanceData.end(), {c.x, c.y, c.z, r, 0, 0, 0, 0, 0});
            continue;
        }
        Mat4 nm = normals ? Inverse(it->model).Transposed() : Mat4::Identity();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) _instanceData.push_back(nm.at(r, c));
    }
    const GpuMesh& mesh = *b.mesh;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, _instanceData.size() * sizeof(float), _instanceData.data(),
                 GL_STREAM_DRAW);
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (int i = 0; i < 7; ++i) {
        int offset = i < 4 ? i * 4 : 16 + (i - 4) * 3;
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, i < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(offset) * 4));
        glVertexAttribDivisor(4 + i, 1);
    }
    GLsizei n = static_cast<GLsizei>(b.items.size());
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, n);
    for (int i = 0; i < 7; ++i) glDisableVertexAttribArray(4 + i);
    ++_frame.stats->drawCalls;
    _frame.stats->triangles += mesh.indexCount / 3 * n;
}

void GlDrawer::FlushQuads() {
    size_t quads = _quadVerts.size() / (kQuadFloats * 4);
    if (!quads) return;
    glBindVertexArray(_quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, _quadVbo);
    for (size_t first = 0; first < quads; first += kMaxQuadsPerDraw) {
        size_t n = std::min<size_t>(kMaxQuadsPerDraw, quads - first);
        glBufferData(GL_ARRAY_BUFFER, n * 4 * kQuadFloats * sizeof(float),
                     _quadVerts.data() + first * 4 * kQuadFloats, GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
        ++_frame.stats->drawCalls;
        _frame.stats->triangles += static_cast<int>(n * 2);
    }
    _quadVerts.clear();
}

}  // namespace platform
