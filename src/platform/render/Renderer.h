#pragma once
// Draws the current scene through the main camera: shadow map, opaque then transparent
// meshes, text meshes, sprites, particles, post-processing, then the UI overlay.
// Two back ends chosen at creation: GL (needs a window's context) and headless (the same
// calls and the same particle clocks, nothing drawn, no pixels to read).
//
// Frame loop: window.PollEvents(); ...update...; renderer.Render(scene);
//             (screenshots: ReadPixels here); window.Swap();
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace platform {

class Scene;
class Window;
class GlRenderer;

class Renderer {
public:
    // A screen-space quad of the UI overlay, corners in pixels from the bottom-left,
    // counter-clockwise from the bottom-left corner.
    struct ScreenQuad {
        Vec2 corners[4];
        Vec2 uvMin{0, 0}, uvMax{1, 1};
        Color color{1, 1, 1, 1};
        std::shared_ptr<Texture> texture;  // null: plain colour
    };
    using OverlayCollector = std::function<void(Scene&, std::vector<ScreenQuad>&)>;

    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int culled = 0;            // objects skipped by the frustum or the fog
        int lodDraws = 0;          // objects drawn with a coarser mesh
        int impostorDraws = 0;     // of those, spheres drawn as a quad that finds the sphere
        int stillCasterDraws = 0;  // 1 when the shadows of still casters were drawn afresh
        int vertexLitDraws = 0;    // programs bound that take their light per vertex
    };

    ~Renderer();
    // GL when the window has a context; headless otherwise. Null (logged) when GL fails.
    static std::unique_ptr<Renderer> Create(Window* window);
    static std::unique_ptr<Renderer> CreateHeadless(int width, int height);
    // The last created (or made current) renderer still alive.
    static Renderer* Current();
    void MakeCurrent();

    bool headless() const { return _gl == nullptr; }
    void Render(Scene& scene);
    const Stats& stats() const { return _stats; }
    // The window's backing store already follows the preset's render scale (the page), so
    // the scene is drawn at the window's size.
    bool windowTakesScale() const { return _windowTakesScale; }

    // The frame just drawn, rows bottom-up, RGBA (or RGB); false when headless.
    bool ReadPixels(std::vector<uint8_t>& out, int& width, int& height, bool withAlpha = true);
    bool SaveScreenshot(const std::string& pngPath);

    // Copies the whole texture into a width x height target with point sampling and reads
    // it back (RGBA, rows bottom-up); false when headless.
    bool ReadTextureScaled(Texture& texture, int width, int height, std::vector<uint8_t>& out);

    // Runs once at the end of the next Render, when that frame's pixels can be read
    // (headless too, where reads fail), so a sequence can capture the finished frame.
    void RequestEndOfFrame(std::function<void()> callback);

    // Adds UI quads drawn on top of the frame; the UI library installs one.
    static void SetOverlayCollector(OverlayCollector collector);

    // Distances (projected radius in pixels) below which a mesh of many triangles is drawn
    // coarser; 0 turns level of detail off.
    float lodPixels1 = 40.0f;
    float lodPixels2 = 14.0f;
    // Text smaller than this many pixels tall is skipped.
    float minTextPixels = 3.0f;
    // The opaque pass is flushed after about this many triangles (0: only at the end).
    int flushTriangles = 3000;
    // Shadows of still meshes (long ones such as the road, and MeshRenderer::still) are drawn
    // once and reused while the view moves.
    bool cacheStillShadows = true;
    // A shadowed flat mesh (the sea) samples the shadow map only in the parts of the screen
    // where a caster's shadow may fall on it.
    bool splitFlatReceivers = true;
    // With splitFlatReceivers, past the shadow map's box casters other than spheres are drawn
    // onto such a mesh flattened along the light, so the road's shadow on the sea goes on to
    // the horizon instead of ending in a straight edge.
    bool projectShadowsOnFlatReceivers = true;
    // Meshes whose faces are flat (normals at a triangle's corners within two degrees) take
    // their light per vertex: the same shade, without a square root per pixel.
    bool lightFlatFacesPerVertex = true;
    // Off: a part of a long mesh, or a still mesh, samples the shadow map only where a caster
    // that is not still can reach it, and elsewhere is drawn without the look-up. Still
    // meshes then shadow one another only in such parts (a road's rails its floor, near a
    // ball) but still shadow everything else.
    bool longMeshesShadowEachOther = true;

private:
    Renderer() = default;
    void SyncScreenSize();
    Window* _window = nullptr;
    bool _windowTakesScale = false;
    std::unique_ptr<GlRenderer> _gl;
    Stats _stats;
    std::vector<std::function<void()>> _endOfFrame;
};

}  // namespace platform
