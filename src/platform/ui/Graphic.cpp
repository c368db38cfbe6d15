/*
 * Draws a plain rectangle and hit tests it through the same RectTransform, so without one the base
 * neither draws nor is hit.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform {

RectTransform* Graphic::rectTransform() const {
    return gameObject()->GetComponent<RectTransform>();
}

void Graphic::OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) {
    RectTransform* rt = rectTransform();
    // Zero alpha skips only the drawing; Raycast ignores color, so an invisible graphic can still
    // take pointers.
    if (!rt || color.w <= 0) return;
    Renderer::ScreenQuad q;
    rt->GetScreenCorners(q.corners);
    q.color = color;
    quads.push_back(q);
}

bool Graphic::Raycast(Vec2 p) const {
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(p);
}

void Graphic::Reflect(FieldVisitor& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
}

}  // namespace platform
