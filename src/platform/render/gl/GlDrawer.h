#pragma once
// Drawing shared by the passes: meshes whole or part by part, instanced batches, quads, and
// the material's program and colours.
#include <functional>
#include <memory>
#include <vector>

#include "platform/render/gl/GlFrame.h"

namespace platform {

class GlResources;
class GlShaderVariants;

class GlDrawer {
public:
    // Per vertex of a quad: position 3, normal 3, uv 2, colour 4.
    static constexpr int kQuadFloats = 12;

    // Which parts of a chunked mesh one draw takes: those whose PartKey is `key` (-1: all).
    enum { kPartShadowed = 1, kPartFogged = 2 };
    struct PartSelect {
        int key = -1;
        bool shadowed = false, fogged = false;
        // When set, takes exactly the parts it keeps, in place of every other test.
        const std::function<bool(const MeshChunks::Chunk&)>* keep = nullptr;
    };
    // Items of one mesh (and one material in the scene passes): one instanced draw.
    struct Batch {
        const GpuMesh* mesh = nullptr;  // what every item of the batch draws with
        std::vector<const RenderItem*> items;
    };

    GlDrawer(GlResources& resources, GlShaderVariants& variants, GlFrame& frame);
    GlDrawer(const GlDrawer&) = delete;
    GlDrawer& operator=(const GlDrawer&) = delete;
    ~GlDrawer();
    // False when the buffers cannot be made.
    bool Init();

    GlShaderVariants& variants() { return _variants; }
    // Spheres small on screen are drawn as this quad, facing the eye (or the light).
    GpuMesh* impostor() const { return _impostor; }

    // Whether the programs of this pass fog (set by the pass).
    bool fogThisPass = false;

    int PartKey(Vec3 center, float radius, bool shadowed, bool fogged) const;
    // Draws the mesh, or of a chunked mesh the chunks inside planes (and the fog when asked)
    // that the selection takes; returns the triangles (only counted with countOnly).
    int DrawMesh(const GpuMesh& mesh, const Mat4& model, const Plane planes[6], bool fogCull,
                 PartSelect select, bool shadowPass = false, bool countOnly = false);
    // shadowedParts: -1 all of the item, 0 only what does not sample the shadow map, 1 the rest.
    // A flat receiver (SplitsByShadowReach) is drawn whole with 1 or -1, and not with 0.
    void DrawMeshItem(const RenderItem& it, int shadowedParts = -1);
    // A shadowed flat mesh (the sea) samples the shadow map only in the screen's cells where
    // a caster's shadow may fall on its plane, and is drawn without the look-up elsewhere.
    bool SplitsByShadowReach(const RenderItem& it) const;
    // A rectangle of the target, in pixels from its lower left.
    struct Rect {
        int x, y, w, h;
    };
    // A flat receiver's plane (points p with Dot(n, p) == d) and the sides of its extent
    // (inside where Dot(side.n, p) + side.d >= 0).
    struct FlatReceiver {
        Vec3 n;
        float d;
        // Along the light, a point's image on the plane lies this far per unit of height.
        float stretch;
        Plane sides[4];
        int sideCount;
    };
    // False when the light grazes the plane too closely to bound a shadow on it.
    bool FlatReceiverOf(const RenderItem& it, FlatReceiver& out) const;
    // The cells of the target where a caster's shadow may fall on the item's plane
    // (sampling), and the rest (plain), merged into rectangles; false when it cannot tell.
    // Casters drawn onto the plane instead (CastsOntoPlane) are left out.
    bool ShadowReachRects(const RenderItem& it, const FlatReceiver& plane,
                          std::vector<Rect>& sampling, std::vector<Rect>& plain) const;
    // Whether a caster with this world box is drawn flattened onto the receiver's plane
    // where the map does not hold its shadow: some of its shadow lies past the map, the box
    // lies wholly above the plane and its image along the light wholly on the receiver.
    // Not spheres: the map draws them as discs.
    bool CastsOntoPlane(const RenderItem& caster, const FlatReceiver& plane, Vec3 center,
                        Vec3 halfSize) const;
    // The shadows of those casters on the receiver past the map, drawn as the receiver in
    // its shadowed light just in front of it, so the receiver itself is not drawn there.
    void DrawShadowsOnPlane(const RenderItem& receiver, const FlatReceiver& plane);
    // Picks the program for the material and sets its colours and texture; mesh, when given,
    // lets a mesh with flat faces take its light per vertex.
    void SetMaterial(const Material& m, bool receiveShadows, int extraBits, bool fog = true,
                     const GpuMesh* mesh = nullptr);

    // meshOf gives the mesh an item draws with (the shadow pass's coarser casters); by
    // default its own. Groups keep the order of their first item.
    static std::vector<Batch> MakeBatches(
        const std::vector<const RenderItem*>& items, bool byMaterial,
        const std::function<const GpuMesh*(const RenderItem&)>& meshOf = {});
    void DrawInstanced(const Batch& b, bool normals);

    static void PushQuad(std::vector<float>& v, const Vec3 corners[4], Vec2 uvMin, Vec2 uvMax,
                         Color c);
    // Quads gathered here go out in as few draws as the index buffer allows.
    std::vector<float>& quadVertices() { return _quadVerts; }
    void FlushQuads();

private:
    // The screen's cells, in pixels, for ShadowReachRects: a few dozen draws of a flat mesh
    // cost the driver next to nothing.
    static constexpr int kReachCell = 32;

    GlResources& _resources;
    GlShaderVariants& _variants;
    GlFrame& _frame;
    unsigned _instanceVbo = 0;
    std::vector<float> _instanceData;
    unsigned _quadVao = 0, _quadVbo = 0;
    std::vector<float> _quadVerts;
    std::shared_ptr<MeshData> _impostorQuad;
    GpuMesh* _impostor = nullptr;
};

}  // namespace platform
