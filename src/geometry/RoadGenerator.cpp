/*
 * Turns an ordered tree of control points into a road: spline segments for centre line and width,
 * a floor and two rails as box-section meshes, and a road frame query over the same segments.
 * Generate collects the points, fits segment k around the global parameter t = k, builds the frame
 * index and then the meshes. A mesh goes through RingSpans, which picks the t values,
 * AddTubeVertices, which places eight vertices per ring, DrawnRings, which thins the rings for
 * drawing, and GenerateTubeRid, which closes the ends. Queries read the curves and the index left
 * by Generate. Awake has to resolve the material paths before Generate uses the materials.
 */
#include "geometry/RoadGenerator.h"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "geometry/RoadPoint.h"
#include "platform/assets/Assets.h"
#include "platform/core/FieldJson.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/render/Material.h"
#include "platform/render/Materials.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace vantu {

using platform::GameObject;
using platform::Log;
using platform::MeshData;
using platform::MeshRenderer;
using platform::Vec2;
using platform::Vec3;
using platform::Vec4;

namespace {

// A function-local static, built on first use, so the source can be installed at any point of
// start-up. One source serves all generators.
std::function<float()>& CurvatureFactorSource() {
    static std::function<float()> source;
    return source;
}

// Used both for building the index and for GetNearest, so that the two agree on how far a segment
// reaches past its ends.
constexpr float kNearestEpsilon = 0.001f;
// In units of t, where one unit is the step from one control point to the next, not a road
// distance.
constexpr float kCurvatureDt = 0.01f;
// How far the drawn road may leave the collider's, in road units (a rail is 0.24 high), and
// how far its normals may turn, in degrees.
constexpr float kDrawnRingTolerance = 0.02f;
constexpr float kDrawnRingDegrees = 1.0f;

// Inline fields, or a resource path to a JSON object with them.
std::shared_ptr<platform::PhysicsMaterial> PhysicsMaterialFromJson(const nlohmann::json& j) {
    // When j is a path the name starts as that path, and it stays the material's name if the
    // loaded object has no "name" of its own.
    nlohmann::json fields = j;
    std::string name;
    if (j.is_string()) {
        name = j.get<std::string>();
        auto loaded = platform::Assets::LoadJson(name);
        if (!loaded) return nullptr;
        fields = *loaded;
    }
    if (!fields.is_object()) {
        Log::Error("RoadGenerator: physicMaterial must be an object or a resource path");
        return nullptr;
    }
    auto m = std::make_shared<platform::PhysicsMaterial>();
    // Absent keys keep the defaults of a fresh PhysicsMaterial; a key of the wrong type makes
    // value() throw.
    m->name = fields.value("name", name);
    m->dynamicFriction = fields.value("dynamicFriction", m->dynamicFriction);
    m->staticFriction = fields.value("staticFriction", m->staticFriction);
    m->bounciness = fields.value("bounciness", m->bounciness);
    return m;
}

}  // namespace

// Running result of a query, filled by Consider and read by Finish. best is a squared distance,
// and bestIndex stays -1 until a segment has been accepted, which is how Finish tells a hit from a
// miss.
struct RoadGenerator::Best {
    float best = 3.4028235e38f;
    int bestIndex = -1;
    float bestT = 3.4028235e38f;
    Vec3 center;
    Vec3 zAxis;
    float width = 0;
};

void RoadGenerator::SetCurvatureFactorSource(std::function<float()> source) {
    CurvatureFactorSource() = std::move(source);
}

void RoadGenerator::Reflect(platform::FieldVisitor& v) {
    v("pointsRoot", pointsRoot);
    v("division", division);
    v("sideHeight", sideHeight);
    v("uScale", uScale);
    v("vScale", vScale);
    v("thickness", thickness);
    v("floorMaterial", _floorMaterialPath);
    v("sideMaterial", _sideMaterialPath);
    // The raw JSON is kept because the field may be an inline object or a path, which
    // PhysicsMaterialFromJson sorts out in Awake. Reading the field makes a new JSON object
    // instead of changing the old one, so other holders of the old pointer are not affected.
    v.Value("physicMaterial", &_physicMaterialJson,
            [](const platform::FieldSource& source, void* field) -> const char* {
                *static_cast<std::shared_ptr<const nlohmann::json>*>(field) =
                    std::make_shared<const nlohmann::json>(source.json);
                return nullptr;
            });
    v("floorRenderer", floorRenderer);
    v("leftSideRenderer", leftSideRenderer);
    v("rightSideRenderer", rightSideRenderer);
}

// A material that was already set in code wins over its path. If physicMaterial is still null when
// Generate runs, the tubes are built without colliders.
void RoadGenerator::Awake() {
    if (!floorMaterial && !_floorMaterialPath.empty())
        floorMaterial = platform::Materials::Load(_floorMaterialPath);
    if (!sideMaterial && !_sideMaterialPath.empty())
        sideMaterial = platform::Materials::Load(_sideMaterialPath);
    if (!physicMaterial && _physicMaterialJson && !_physicMaterialJson->is_null())
        physicMaterial = PhysicsMaterialFromJson(*_physicMaterialJson);
}

// The order found here becomes the order along the road, and with it the t of each point. An
// inactive child cuts off its whole subtree, but node itself is not tested, so a root that
// Generate has switched off can still be collected from again.
void RoadGenerator::CollectRoadPoints(std::vector<RoadPoint*>& pointsOut, GameObject* node) {
    if (!node) return;
    for (const auto& child : node->children()) {
        if (!child->activeSelf()) continue;
        if (RoadPoint* p = child->GetComponent<RoadPoint>()) pointsOut.push_back(p);
        if (child->childCount() > 0) CollectRoadPoints(pointsOut, child.get());
    }
}

// Rebuilds everything from pointsRoot. The old curves and index go first, so after an early return
// queries give the default frame, while existing mesh objects stay as they are. An exception ends
// here in the log, and whatever was built before it remains.
void RoadGenerator::Generate(bool deactiveSrcPoints) {
    try {
        routeCurves.clear();
        widthCurves.clear();
        _index.Clear();

        std::vector<RoadPoint*> collected;
        CollectRoadPoints(collected, pointsRoot);
        std::vector<RoadPoint*> points;
        points.reserve(collected.size());
        for (RoadPoint* p : collected) {
            Vec3 pos = p->Position();
            // One bad number would spread into the neighbouring segments, since each segment uses
            // three points. The point is left out, its neighbours join directly, and its old
            // curves are dropped so that no stale shape stays on it.
            if (!platform::IsFinite(pos) || !std::isfinite(p->Width())) {
                Log::Error("RoadGenerator: road point \"" + p->gameObject()->name +
                           "\" has a position or width that is not a finite number; skipped");
                p->PositionCurve.reset();
                p->WidthCurve.reset();
                continue;
            }
            points.push_back(p);
        }
        // Counted after the filter, because the end points below are extrapolated from a second
        // valid point.
        const int n = static_cast<int>(points.size());
        if (n < 2) {
            Log::Error("RoadGenerator: the road needs at least two road points, found " +
                       std::to_string(n));
            return;
        }

        routeCurves.reserve(n);
        widthCurves.reserve(n);
        for (int k = 0; k < n; ++k) {
            Vec3 pk = points[k]->Position();
            float wk = points[k]->Width();
            // The ends have no outer neighbour, so one is mirrored from the inner one. With points
            // at z = 0 and z = 10 the extra point is at -10, and the spline at t = 0 gives (-10 +
            // 6 * 0 + 10) / 8 = 0, exactly on the first point. Inner points only attract the
            // curve, which does not in general pass through them.
            Vec3 prev = k > 0 ? points[k - 1]->Position()
                              : points[0]->Position() * 2.0f - points[1]->Position();
            Vec3 next = k < n - 1 ? points[k + 1]->Position()
                                  : points[n - 1]->Position() * 2.0f - points[n - 2]->Position();
            // Width is extrapolated like position, so the road has the first and last points' own
            // widths at its two ends.
            float prevW =
                k > 0 ? points[k - 1]->Width() : points[0]->Width() * 2.0f - points[1]->Width();
            float nextW = k < n - 1 ? points[k + 1]->Width()
                                    : points[n - 1]->Width() * 2.0f - points[n - 2]->Width();
            QuadraticBSpline3 route(prev, pk, next, static_cast<float>(k));
            QuadraticBSpline width(prevW, wk, nextW, static_cast<float>(k));
            // The mesh code reads the curves from the points while queries read the vectors, so
            // both must get the same segments.
            points[k]->SetCurves(route, width);
            routeCurves.push_back(route);
            widthCurves.push_back(width);
        }
        RebuildFrameIndex();

        GameObject* self = gameObject();
        // The floor comes first because the rails are parented to its object. Shifting it down by
        // half its thickness puts its top face on the spline, which makes the centre line the
        // driving surface.
        floorRenderer = GenerateMesh(
            floorRenderer, "GeneratedFloor", floorMaterial, points, division, false, false, 0,
            thickness, {0, -thickness * 0.5f, 0}, physicMaterial, uScale, vScale, self);
        GameObject* floorObject = floorRenderer ? floorRenderer->gameObject() : self;
        // The rail is 0.52 wide and its centre lies 0.2795 inward from the left edge, so it covers
        // 0.0195 to 0.5395 inside the road. Raising it by half its height stands it on the
        // surface. The right rail mirrors this with a negative x offset.
        leftSideRenderer =
            GenerateMesh(leftSideRenderer, "GeneratedSideLeft", sideMaterial, points, division,
                         true, true, 0.52f, sideHeight, {0.2795f, sideHeight * 0.5f, 0},
                         physicMaterial, uScale, vScale, floorObject);
        rightSideRenderer =
            GenerateMesh(rightSideRenderer, "GeneratedSideRight", sideMaterial, points, division,
                         true, false, 0.52f, sideHeight, {-0.2795f, sideHeight * 0.5f, 0},
                         physicMaterial, uScale, vScale, floorObject);

        if (deactiveSrcPoints && pointsRoot) pointsRoot->SetActive(false);
    } catch (const std::exception& e) {
        Log::Exception(e, "RoadGenerator.Generate");
    }
}

// Builds the tube first and touches the scene only once that has worked. The material is applied
// just to a newly created renderer; a reused one keeps what it has, while its mesh, parent and
// collider are brought up to date.
MeshRenderer* RoadGenerator::GenerateMesh(
    MeshRenderer* currentRenderer, const std::string& name,
    const std::shared_ptr<platform::Material>& material, const std::vector<RoadPoint*>& points,
    int division, bool isSide, bool isLeftSide, float sideWidth, float thickness, Vec3 offset,
    const std::shared_ptr<platform::PhysicsMaterial>& physicMaterial, float uScale, float vScale,
    GameObject* parent) {
    std::shared_ptr<MeshData> mesh = GenerateQuadTube(name, points, isSide, isLeftSide, sideWidth,
                                                      thickness, offset, division, uScale, vScale);
    if (!mesh) return currentRenderer;

    // Filter and collider share one MeshData: the full triangle list and the thinned drawing list
    // travel together.
    auto makeCollider = [&] {
        auto c = std::make_unique<platform::MeshCollider>();
        c->SetMesh(mesh);
        c->material = physicMaterial;
        return c;
    };

    if (!currentRenderer) {
        if (!parent) {
            Log::Error("RoadGenerator: no object to hold the mesh \"" + name + "\"");
            return nullptr;
        }
        auto object = std::make_unique<GameObject>(name);
        auto renderer = std::make_unique<MeshRenderer>();
        renderer->SetMaterial(material);
        // The road is seen end to end; a coarser copy would open gaps.
        renderer->allowLod = false;
        // Taken before the move, since the object owns the renderer afterwards; the caller gets a
        // non-owning pointer.
        MeshRenderer* raw = renderer.get();
        object->AddComponent(std::move(renderer));
        auto filter = std::make_unique<platform::MeshFilter>();
        filter->SetMesh(mesh);
        object->AddComponent(std::move(filter));
        if (physicMaterial) object->AddComponent(makeCollider());
        parent->AddChild(std::move(object));
        return raw;
    }

    GameObject* object = currentRenderer->gameObject();
    // Keeps reused rails under the current floor object, which may be a different one from the
    // last run.
    if (parent && object->parent() != parent) object->SetParent(parent, false);
    auto* filter = object->GetComponent<platform::MeshFilter>();
    if (!filter) filter = object->AddComponent<platform::MeshFilter>();
    filter->SetMesh(mesh);
    auto* collider = object->GetComponent<platform::MeshCollider>();
    if (physicMaterial) {
        if (collider) {
            collider->SetMesh(mesh);
            collider->material = physicMaterial;
        } else {
            object->AddComponent(makeCollider());
        }
    } else if (collider) {
        // Without a physics material a reused object must also lose the collider of an earlier
        // build, which would still hold the old shape.
        object->RemoveComponent(collider);
    }
    return currentRenderer;
}

// Works out rings from the end flags alone. With division 16 and flags no, yes, yes, no, no the
// spans are point 0 with 8..15, point 1 with 0..8, nothing for point 2, point 3 with 8..15 and
// point 4 with 0..8. That gives two pieces, from t = 0 to 1 and from t = 3 to 4, with a gap
// between them.
std::vector<RoadGenerator::RingSpan> RoadGenerator::RingSpans(const std::vector<bool>& isEnd,
                                                              int division) {
    std::vector<RingSpan> spans;
    // With an even division, ring half falls on the point itself: t = k - 0.5 + 8 / 16 = k.
    const int n = static_cast<int>(isEnd.size()), half = division / 2;
    bool prevIsEnd = false;
    for (int k = 0; k < n; ++k) {
        const bool last = k == n - 1;
        int begin;
        if (prevIsEnd) {
            if (isEnd[k]) continue;  // prevIsEnd stays set
            begin = half;
        } else {
            // The first point starts at its middle, as the half segment before it lies outside the
            // road; later points continue from the previous segment's end.
            begin = k == 0 ? half : 0;
        }
        // A stopping point includes its middle ring, hence half + 1. Otherwise the span ends
        // before ring division, because that ring has the same t as ring 0 of the next point and
        // would be doubled.
        const int end = (last || (!prevIsEnd && isEnd[k])) ? half + 1 : division;
        spans.push_back({k, begin, end, k == 0 || prevIsEnd, !prevIsEnd && (isEnd[k] || last)});
        prevIsEnd = isEnd[k];
    }
    return spans;
}

// Lays out all rings first, then the indices and caps. Pieces share one vertex array, and caps are
// appended behind all rings, so the vertexBegin stored in a block stays valid while the array
// grows.
std::shared_ptr<MeshData> RoadGenerator::GenerateQuadTube(const std::string& meshName,
                                                          const std::vector<RoadPoint*>& points,
                                                          bool isSide, bool isLeftSide,
                                                          float sideWidth, float thickness,
                                                          Vec3 offset, int division, float uScale,
                                                          float vScale) {
    if (points.empty()) {
        Log::Error("RoadGenerator: no road points for the mesh \"" + meshName + "\"");
        return nullptr;
    }
    if (division < 1) {
        Log::Error("RoadGenerator: division must be at least 1, is " + std::to_string(division));
        return nullptr;
    }
    for (const RoadPoint* p : points) {
        if (!p || !p->PositionCurve || !p->WidthCurve) {
            Log::Error("RoadGenerator: a road point of the mesh \"" + meshName +
                       "\" has no curves; run Generate first");
            return nullptr;
        }
    }

    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec4> tangents;
    std::vector<Vec2> uvs;
    std::vector<Block> blocks;
    int blockStart = 0;
    Vec3 prevPoint = points[0]->Position();
    // Texture length along the road, carried from ring to ring and also across the gap between two
    // pieces.
    float vOffset = 0;
    const int n = static_cast<int>(points.size());
    // Every point adds at most division rings and at most one piece (two caps).
    const size_t expected = static_cast<size_t>(n) * (division + 1) * 8;
    vertices.reserve(expected);
    normals.reserve(expected);
    tangents.reserve(expected);
    uvs.reserve(expected);

    std::vector<bool> isEnd;
    isEnd.reserve(points.size());
    for (const RoadPoint* p : points) isEnd.push_back(p->IsEnd());
    for (const RingSpan& span : RingSpans(isEnd, division)) {
        const RoadPoint& point = *points[span.point];
        if (span.opensPiece) blockStart = static_cast<int>(vertices.size());
        for (int i = span.begin; i < span.end; ++i) {
            // Point 3 with i = 4 and division 16 gives t = 2.5 + 0.25 = 2.75, inside the segment
            // centred on 3.
            float t = (static_cast<float>(span.point) - 0.5f) +
                      static_cast<float>(i) / static_cast<float>(division);
            Vec3 r =
                AddTubeVertices(vertices, normals, tangents, uvs, point, t, isSide, isLeftSide,
                                sideWidth, thickness, offset, prevPoint, vOffset, uScale, vScale);
            vOffset += platform::Length(r - prevPoint) * vScale;
            prevPoint = r;
        }
        if (span.closesPiece)
            blocks.push_back({blockStart, static_cast<int32_t>(vertices.size()) - blockStart});
    }

    // The caps still to come are counted too, at two of four vertices per piece. A single piece at
    // division 16 has (n - 1) * 16 + 1 rings, so 512 points need 8177 * 8 + 8 = 65424 vertices and
    // fit, while 513 need 65552 and do not. This must come before the casts to 16 bits below.
    if (vertices.size() + blocks.size() * 8 > MeshData::kMaxVertices) {
        Log::Error("RoadGenerator: the mesh \"" + meshName + "\" would need " +
                   std::to_string(vertices.size() + blocks.size() * 8) +
                   " vertices, more than the 65536 a mesh can index; use fewer road points or a "
                   "smaller division");
        return nullptr;
    }

    auto mesh = std::make_shared<MeshData>();
    std::vector<uint16_t>& indices = mesh->indices;
    std::vector<uint16_t>& drawn = mesh->drawIndices;
    // A step between two rings takes four quads of six indices, and a piece's two caps take
    // twelve.
    indices.reserve(vertices.size() / 8 * 24 + blocks.size() * 12);
    // The quads of the tube's four sides from ring r to ring q of a piece.
    auto sides = [](std::vector<uint16_t>& out, int vertexBegin, int r, int q) {
        // Vertices pair up as the two edges of one face, so j moves in twos: top, right, bottom,
        // left.
        for (int j = 0; j < 8; j += 2) {
            // Fits: the vertex count was checked above.
            auto a = static_cast<uint16_t>(vertexBegin + 8 * r + j);
            auto c = static_cast<uint16_t>(vertexBegin + 8 * q + j);
            uint16_t quad[6] = {a,
                                c,
                                static_cast<uint16_t>(a + 1),
                                static_cast<uint16_t>(a + 1),
                                c,
                                static_cast<uint16_t>(c + 1)};
            out.insert(out.end(), quad, quad + 6);
        }
    };
    for (const Block& b : blocks) {
        const int rings = b.vertexCount / 8;
        // A piece of one ring has no sides, only its two caps.
        if (rings > 1) {
            for (int r = 0; r < rings - 1; ++r) sides(indices, b.vertexBegin, r, r + 1);
            // Within a road point's length: the fog is taken per vertex.
            std::vector<int> kept = DrawnRings(vertices, normals, uvs, b.vertexBegin, rings,
                                               division, kDrawnRingTolerance, vScale);
            for (size_t k = 0; k + 1 < kept.size(); ++k)
                sides(drawn, b.vertexBegin, kept[k], kept[k + 1]);
        }
        // Remembers where the caps begin, so the same cap triangles can be copied into the drawing
        // list, which must be closed as well.
        const size_t capsAt = indices.size();
        GenerateTubeRid(vertices, normals, tangents, uvs, indices, b.vertexBegin, true);
        GenerateTubeRid(vertices, normals, tangents, uvs, indices,
                        b.vertexBegin + b.vertexCount - 8, false);
        drawn.insert(drawn.end(), indices.begin() + static_cast<std::ptrdiff_t>(capsAt),
                     indices.end());
    }
    // Nothing to gain: the renderer draws the collider's triangles.
    if (drawn.size() == indices.size()) drawn.clear();

    mesh->name = meshName;
    mesh->positions = std::move(vertices);
    mesh->normals = std::move(normals);
    mesh->tangents = std::move(tangents);
    mesh->uv = std::move(uvs);
    mesh->Touch();
    return mesh;
}

// Adds one ring of eight vertices at t and returns the line the ring follows: the centre for the
// floor, the road's edge for a rail. The caller measures the next step from that point.
Vec3 RoadGenerator::AddTubeVertices(std::vector<Vec3>& vertices, std::vector<Vec3>& normals,
                                    std::vector<Vec4>& tangents, std::vector<Vec2>& uvs,
                                    const RoadPoint& point, float t, bool isSide, bool isLeftSide,
                                    float sideWidth, float thickness, Vec3 offset, Vec3 prevPoint,
                                    float vOffset, float uScale, float vScale) {
    Vec3 p;
    Vec3 d;
    point.PositionCurve->Evaluate(p, d, t);
    Vec3 f = platform::Normalize(d);
    // For a road along +z this is +x, so minus s is the left side. The direction of travel must
    // not be vertical, or the cross product has no length to normalise.
    Vec3 s = platform::Normalize(platform::Cross(Vec3::Up(), f));
    Vec3 u = platform::Cross(f, s);
    float w = point.WidthCurve->Evaluate(t);

    Vec3 q = p;
    float b = w;
    if (isSide) {
        // Rails start from the road's edge, so they follow its changing width while keeping their
        // own constant sideWidth.
        q = isLeftSide ? p - s * w * 0.5f : p + s * w * 0.5f;
        b = sideWidth;
    }
    Vec3 c = q + s * offset.x + u * offset.y + f * offset.z;
    float hb = b * 0.5f;
    float ht = thickness * 0.5f;
    // The caller adds this ring's step to vOffset only after the call, so the step is included
    // here.
    float v = vOffset + platform::Length(p - prevPoint) * vScale;

    Vec3 tl = c - s * hb + u * ht;
    Vec3 tr = c + s * hb + u * ht;
    Vec3 br = c + s * hb - u * ht;
    Vec3 bl = c - s * hb - u * ht;
    // Taken from the road's width for rails as well. At width 13 and the default uScale, a is 0.5,
    // so the texture spans the floor once from -0.5 to 0.5.
    float a = w * 0.5f * uScale;
    float h = thickness * uScale;

    // Each corner appears twice, once for each face that meets there, because the faces need their
    // own normals and texture coordinates to keep a hard edge.
    const Vec3 ringPositions[8] = {tl, tr, tr, br, br, bl, bl, tl};
    const Vec3 ringNormals[8] = {u, u, s, s, -u, -u, -s, -s};
    const Vec2 ringUvs[8] = {{-a, v},    {a, v},      {-a, v},     {-a - h, v},
                             {a + h, v}, {-a - h, v}, {-a - h, v}, {-a, v}};
    const Vec4 tangent(f, 1);
    for (int j = 0; j < 8; ++j) {
        vertices.push_back(ringPositions[j]);
        normals.push_back(ringNormals[j]);
        tangents.push_back(tangent);
        uvs.push_back(ringUvs[j]);
    }
    return q;
}

// Greedy: from a kept ring it reaches one ring further as long as all rings in between still fit
// the straight run, then keeps the last one that worked. On an evenly spaced straight road of 33
// rings with maxStep 16 it keeps 0, 16 and 32.
std::vector<int> RoadGenerator::DrawnRings(const std::vector<Vec3>& vertices,
                                           const std::vector<Vec3>& normals,
                                           const std::vector<Vec2>& uvs, int vertexBegin,
                                           int rings, int maxStep, float tolerance, float vScale) {
    std::vector<int> kept;
    if (rings <= 0) return kept;
    const float cosLimit = std::cos(kDrawnRingDegrees * platform::kDeg2Rad);
    // Turns the tolerance from road units into texture units; 0.02 at the default vScale of 0.02
    // is 0.0004.
    const float vTolerance = tolerance * std::fabs(vScale);
    const size_t first = static_cast<size_t>(vertexBegin);
    // Ring i lies on the run from ring a to ring b: each vertex near its share of the way.
    auto onRun = [&](int a, int b, int i) {
        float f = static_cast<float>(i - a) / static_cast<float>(b - a);
        for (size_t j = 0; j < 8; ++j) {
            size_t va = first + 8 * a + j, vb = first + 8 * b + j, vi = first + 8 * i + j;
            Vec3 p = vertices[va] + (vertices[vb] - vertices[va]) * f;
            if (platform::SqrLength(p - vertices[vi]) > tolerance * tolerance) return false;
            float v = uvs[va].y + (uvs[vb].y - uvs[va].y) * f;
            if (std::fabs(v - uvs[vi].y) > vTolerance) return false;
            Vec3 n = normals[va] + (normals[vb] - normals[va]) * f;
            float len = platform::Length(n);
            // The blended normal is shorter than one when the ends differ, so the limit is scaled
            // by its length instead of normalising. Opposed normals can cancel to zero, which
            // counts as not fitting.
            if (!(len > 0) || platform::Dot(n, normals[vi]) < cosLimit * len) return false;
        }
        return true;
    };
    int a = 0;
    kept.push_back(0);
    while (a < rings - 1) {
        // The next ring is accepted untested, since nothing is dropped between neighbours; this
        // also guarantees progress.
        int b = a + 1;
        for (int next = b + 1; next <= std::min(rings - 1, a + std::max(maxStep, 1)); ++next) {
            bool fits = true;
            // Earlier rings are tested again for each new end, because moving the end tilts the
            // whole run.
            for (int i = a + 1; i < next && fits; ++i) fits = onRun(a, next, i);
            if (!fits) break;
            b = next;
        }
        kept.push_back(b);
        a = b;
    }
    return kept;
}

// Copies the ring's four corners into new vertices, since a cap needs a normal along the road
// instead of the side normals. isBackward marks the cap at the start of a piece, which faces
// against the travel direction.
void RoadGenerator::GenerateTubeRid(std::vector<Vec3>& vertices, std::vector<Vec3>& normals,
                                    std::vector<Vec4>& tangents, std::vector<Vec2>& uvs,
                                    std::vector<uint16_t>& indices, int vertexBegin,
                                    bool isBackward) {
    const auto s = static_cast<uint16_t>(vertices.size());
    const size_t vb = static_cast<size_t>(vertexBegin);
    // AddTubeVertices stored the travel direction as the ring's tangent; its first normal is the
    // ring's up, which becomes the cap's tangent.
    Vec3 forward = tangents[vb].xyz();
    Vec3 normal = isBackward ? -forward : forward;
    Vec4 tangent(normals[vb], 1);
    // Vertices 0, 2, 4 and 6 are the four different corners; the odd ones repeat them for the
    // adjoining face.
    for (size_t j = 0; j < 8; j += 2) {
        // Copies first: the vectors may reallocate while growing.
        Vec3 position = vertices[vb + j];
        Vec2 uv = uvs[vb + j];
        vertices.push_back(position);
        normals.push_back(normal);
        tangents.push_back(tangent);
        uvs.push_back(uv);
    }
    const uint16_t s1 = static_cast<uint16_t>(s + 1), s2 = static_cast<uint16_t>(s + 2),
                   s3 = static_cast<uint16_t>(s + 3);
    // The two caps wind in opposite directions, so each faces out of the tube.
    if (isBackward)
        indices.insert(indices.end(), {s, s1, s2, s2, s3, s});
    else
        indices.insert(indices.end(), {s, s2, s1, s3, s2, s});
}

void RoadGenerator::RebuildFrameIndex() { _index.Build(routeCurves, widthCurves, kNearestEpsilon); }

// Tries one segment and replaces best only if it is both nearer and within its own road width of
// position. A near but narrow segment therefore does not hide a wider one: at distance 8 with
// width 7 it is refused, and one at distance 10 with width 13 can still win.
bool RoadGenerator::Consider(int k, Vec3 position, Best& best) const {
    Vec3 nearest;
    Vec3 tangent;
    float t;
    if (!routeCurves[k].GetNearest(nearest, tangent, t, position, kNearestEpsilon)) return false;
    float w = widthCurves[k].Evaluate(t);
    float d2 = platform::SqrLength(nearest - position);
    // Equal distances go to the earlier segment, whatever order segments are tried in.
    bool better = d2 < best.best || (d2 == best.best && k < best.bestIndex);
    // Written as a negated comparison so that a distance or width that is not a number is refused
    // too.
    if (!better || !(d2 <= w * w)) return false;
    best.best = d2;
    best.bestIndex = k;
    best.bestT = t;
    best.center = nearest;
    best.zAxis = tangent;
    best.width = w;
    return true;
}

// The caller must have put the defaults into the outputs, because a miss leaves centre, width and
// curvature alone and builds the axes from the default zAxis.
bool RoadGenerator::Finish(const Best& best, Vec3& xAxis, Vec3& yAxis, Vec3& zAxis,
                           Vec3& roadCenter, float& roadWidth, float& curvature) const {
    bool found = best.bestIndex >= 0;
    if (found) {
        roadCenter = best.center;
        zAxis = best.zAxis;
        roadWidth = best.width;
        const auto& source = CurvatureFactorSource();
        float factor = source ? source() : 1.0f;
        // A positive factor measures the bend at the nearest point itself; otherwise it is taken
        // at the segment's centre, so it stays constant while the same segment is nearest.
        float at = factor > 0 ? best.bestT : static_cast<float>(best.bestIndex);
        curvature = routeCurves[best.bestIndex].EvaluateCurvature(at, kCurvatureDt);
    }
    zAxis = platform::Normalize(zAxis);
    xAxis = platform::Normalize(platform::Cross(Vec3::Up(), zAxis));
    yAxis = platform::Cross(zAxis, xAxis);
    return found;
}

bool RoadGenerator::GetRoadVectorsScan(Vec3& xAxis, Vec3& yAxis, Vec3& zAxis, Vec3& roadCenter,
                                       float& roadWidth, float& curvature, Vec3 position) const {
    // Default frame for a miss: a straight road along +z, centred on x = 0 and level with the
    // position.
    roadCenter = {0, position.y, position.z};
    zAxis = {0, 0, 1};
    roadWidth = 13;
    curvature = 0;
    Best best;
    // Both vectors are public and may differ in length, so only segments that have both curves are
    // tried.
    const int n = static_cast<int>(std::min(routeCurves.size(), widthCurves.size()));
    for (int k = 0; k < n; ++k) Consider(k, position, best);
    return Finish(best, xAxis, yAxis, zAxis, roadCenter, roadWidth, curvature);
}

bool RoadGenerator::GetRoadVectors(Vec3& xAxis, Vec3& yAxis, Vec3& zAxis, Vec3& roadCenter,
                                   float& roadWidth, float& curvature, Vec3 position) const {
    const int n = static_cast<int>(std::min(routeCurves.size(), widthCurves.size()));
    constexpr int kCapacity = 64;
    RoadSegmentIndex::Candidate candidates[kCapacity];
    // An index whose size differs from the curves is not used, and a negative count also leads to
    // the full scan. Replacing curves without changing their number is not noticed here, which is
    // why RebuildFrameIndex has to follow.
    int count = _index.size() == n ? _index.Candidates(position, candidates, kCapacity) : -1;
    if (count < 0)
        return GetRoadVectorsScan(xAxis, yAxis, zAxis, roadCenter, roadWidth, curvature, position);

    roadCenter = {0, position.y, position.z};
    zAxis = {0, 0, 1};
    roadWidth = 13;
    curvature = 0;
    // Nearest bounds first, so the rest can usually be skipped once one is taken.
    for (int i = 1; i < count; ++i) {
        // Insertion sort in place: no allocation, and cheap for at most 64 entries.
        RoadSegmentIndex::Candidate c = candidates[i];
        int j = i;
        for (; j > 0 && candidates[j - 1].lowerBound > c.lowerBound; --j)
            candidates[j] = candidates[j - 1];
        candidates[j] = c;
    }
    Best best;
    for (int i = 0; i < count; ++i) {
        double lb = candidates[i].lowerBound;
        // The margin keeps a float tie from being skipped.
        if (best.bestIndex >= 0 && lb * lb > static_cast<double>(best.best) * (1 + 1e-5)) break;
        Consider(candidates[i].index, position, best);
    }
    return Finish(best, xAxis, yAxis, zAxis, roadCenter, roadWidth, curvature);
}

}  // namespace vantu
