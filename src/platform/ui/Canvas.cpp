/*
 * Turns the active canvases of a scene into screen quads. GraphicsInDrawOrder builds one
 * back-to-front list; CollectOverlay walks it forwards to draw, and EventSystem walks it backwards
 * to hit test, so what is seen on top is also hit first. RootLayout supplies the scaled screen
 * rectangle at which RectTransform's walk up the parents ends.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Screen.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace platform {

int Canvas::ScreenWidth() { return Screen::width(); }
int Canvas::ScreenHeight() { return Screen::height(); }

// Blends the two screen-to-reference ratios as logarithms, so opposite ratios cancel: width x2 and
// height x0.5 at match 0.5 give 2^0 = 1, where a plain average would give 1.25.
float Canvas::scaleFactor() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    float m = Clamp01(matchWidthOrHeight);
    return std::pow(2.0f, lw + (lh - lw) * m);
}

RectTransform::Layout Canvas::RootLayout() const {
    float s = scaleFactor();
    RectTransform::Layout l;
    l.toScreen = Affine2::ScaleRotate({s, s}, 0);
    l.min = {0, 0};
    // Dividing by the scale keeps the root covering the whole screen: 2160 x 3840 pixels at scale
    // 2 is 1080 x 1920 units.
    l.max = {Screen::width() / s, Screen::height() / s};
    return l;
}

void Canvas::Reflect(FieldVisitor& v) {
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortingOrder", sortingOrder);
}

void Canvas::Awake() { Renderer::SetOverlayCollector(&Canvas::CollectOverlay); }

std::vector<Graphic*> Canvas::GraphicsInDrawOrder(Scene& scene) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        const GameObject* p = c->gameObject()->parent();
        // The outer canvas's tree walk already reaches a nested canvas; listing both would add its
        // graphics twice.
        if (p && p->GetComponentInParent<Canvas>()) continue;
        canvases.push_back(c);
    }
    // Stable, so canvases with equal orders keep the order they were found in.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    std::vector<Graphic*> out;
    for (Canvas* c : canvases)
        c->gameObject()->VisitTree(false, [&](const GameObject& g) {
            for (Graphic* gr : g.GetComponents<Graphic>())
                if (gr->enabled()) out.push_back(gr);
            return true;
        });
    return out;
}

void Canvas::CollectOverlay(Scene& scene, std::vector<Renderer::ScreenQuad>& out) {
    for (Graphic* g : GraphicsInDrawOrder(scene)) {
        float alpha = CanvasGroup::AlphaOf(*g->gameObject());
        if (alpha <= 0) continue;
        // Marks where this graphic's quads begin, so its group alpha does not fade quads added
        // earlier.
        size_t first = out.size();
        g->OnPopulateMesh(out);
        for (size_t i = first; i < out.size(); ++i) out[i].color.w *= alpha;
    }
}

}  // namespace platform
