#pragma once
// Root of a UI tree drawn over the frame. Canvas units follow the reference resolution
// (1080 x 1920) scaled to the screen, blending width and height matching.
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Renderer.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class Graphic;
class Scene;

class Canvas : public ComponentT<Canvas> {
public:
    static constexpr const char* kTypeName = "Canvas";

    Vec2 referenceResolution{1080, 1920};
    // 0 matches width, 1 height, between blends them.
    float matchWidthOrHeight = 0.5f;
    // Higher orders draw later (on top) and are hit first.
    int sortingOrder = 0;

    float scaleFactor() const;
    RectTransform::Layout RootLayout() const;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

    static int ScreenWidth();
    static int ScreenHeight();
    // Every graphic of every active canvas, back to front.
    static std::vector<Graphic*> GraphicsInDrawOrder(Scene& scene);
    // The renderer's overlay: quads of every visible graphic.
    static void CollectOverlay(Scene& scene, std::vector<Renderer::ScreenQuad>& out);
};

}  // namespace platform
