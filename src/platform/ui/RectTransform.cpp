/*
 * Places elements by walking up the parents to a canvas, or to the bare screen when there is none,
 * and composing the transforms on the way back. Nothing is cached: each query repeats the walk, so
 * it sees current values but costs more the deeper the element lies. Corners and hit tests both
 * start from ComputeLayout, so they agree.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"

namespace platform {

namespace {

// The layout an element's children are placed in.
RectTransform::Layout ParentLayout(const GameObject* go) {
    if (const GameObject* p = go->parent()) {
        // Canvas is tested first because a canvas object takes its rectangle from the screen, not
        // from its own anchors.
        if (auto* canvas = p->GetComponent<Canvas>()) return canvas->RootLayout();
        if (auto* rt = p->GetComponent<RectTransform>()) return rt->ComputeLayout();
        // A parent with neither component is passed over, so its scale and rotation do not reach
        // the children.
        return ParentLayout(p);
    }
    // Not under a canvas: the screen itself at scale 1.
    RectTransform::Layout l;
    l.min = {0, 0};
    l.max = {static_cast<float>(Canvas::ScreenWidth()), static_cast<float>(Canvas::ScreenHeight())};
    return l;
}

}  // namespace

RectTransform::Layout RectTransform::ComputeLayout() const {
    if (auto* canvas = gameObject()->GetComponent<Canvas>()) return canvas->RootLayout();
    Layout parent = ParentLayout(gameObject());
    Vec2 psize = parent.size();
    Vec2 aMin{parent.min.x + anchorMin.x * psize.x, parent.min.y + anchorMin.y * psize.y};
    Vec2 aMax{parent.min.x + anchorMax.x * psize.x, parent.min.y + anchorMax.y * psize.y};
    // Equal anchors leave just sizeDelta; anchors 0 and 1 in a 1080-wide parent with a sizeDelta
    // of -80 give 1000.
    Vec2 size = aMax - aMin + sizeDelta;
    Vec2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                  aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
    Vec3 s = transform().localScale();
    Vec3 e = transform().localEulerAngles();
    Layout l;
    // Applied right to left: scale and rotate about the pivot, move the pivot into place, then map
    // through the parent.
    l.toScreen = parent.toScreen * Affine2::Translate(pivotPos) *
                 Affine2::ScaleRotate({s.x, s.y}, e.z * kDeg2Rad);
    // Local origin is the pivot: width 100 with pivot 0.25 runs from -25 to 75.
    l.min = {-pivot.x * size.x, -pivot.y * size.y};
    l.max = {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y};
    return l;
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
    Layout l = ComputeLayout();
    out[0] = l.toScreen.Apply(l.min);
    out[1] = l.toScreen.Apply({l.max.x, l.min.y});
    out[2] = l.toScreen.Apply(l.max);
    out[3] = l.toScreen.Apply({l.min.x, l.max.y});
}

Vec2 RectTransform::ScreenToLocal(Vec2 p) const {
    Affine2 m = ComputeLayout().toScreen;
    float det = m.a * m.d - m.b * m.c;
    // A zero scale flattens the element and has no inverse; callers must check for kMissing before
    // using the result.
    if (std::fabs(det) < 1e-12f) return {kMissing, kMissing};
    float x = p.x - m.tx, y = p.y - m.ty;
    return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

bool RectTransform::ContainsScreenPoint(Vec2 p) const {
    Layout l = ComputeLayout();
    Vec2 q = ScreenToLocal(p);
    if (q.x == kMissing) return false;
    return q.x >= l.min.x && q.x <= l.max.x && q.y >= l.min.y && q.y <= l.max.y;
}

void RectTransform::Reflect(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

}  // namespace platform
