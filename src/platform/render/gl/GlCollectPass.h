#pragma once
// The first pass: finds what the camera sees among the scene's mesh renderers, texts,
// sprites and particles, picks each mesh's form (coarser far off, a sphere impostor when
// small) and sorts the opaque items front to back and the transparent ones back to front.
#include "platform/render/gl/GlFrame.h"

namespace platform {

class Scene;
class GameObject;
class GlDrawer;
class MeshRenderer;
class TextMesh;
class SpriteRenderer;
class ParticleSystem;

class GlCollectPass {
public:
    GlCollectPass(GlResources& resources, GlDrawer& drawer)
        : _resources(resources), _drawer(drawer) {}
    // fallback: every program is the error program, which draws no impostors.
    void Run(Scene& scene, GlFrame& frame, bool fallback);

private:
    bool Visible(Vec3 center, float radius) const;
    void AddMesh(const GameObject& go, const MeshRenderer& mr);
    // Picks a coarser form or the impostor by the size on screen.
    void PickForm(RenderItem& it, const std::shared_ptr<MeshData>& source, float radius);
    void AddText(const GameObject& go, const TextMesh& tm);
    void AddSprite(const GameObject& go, const SpriteRenderer& sr);
    void AddParticles(const GameObject& go, const ParticleSystem& ps);

    GlResources& _resources;
    GlDrawer& _drawer;
    GlFrame* _frame = nullptr;
    bool _fallback = false;
    float _pxPerUnitAt1 = 0;
    Vec3 _camRight{}, _camUp{};
};

}  // namespace platform
