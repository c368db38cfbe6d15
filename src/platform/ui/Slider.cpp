/*
 * Keeps a value within a range and mirrors it in the anchors of the fill and handle. Pointer
 * input, range changes and code all end in SetValueWithoutNotify, which clamps and redraws;
 * SetValue adds the notification.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform {

void Slider::SetRange(float mn, float mx) {
    if (!std::isfinite(mn) || !std::isfinite(mx)) return;
    if (mx < mn) std::swap(mn, mx);
    _min = mn;
    _max = mx;
    // Clamps the old value to the new range: 8 becomes 5 under 0 to 5, and listeners are told.
    SetValue(_value);
}

void Slider::SetValueWithoutNotify(float v) {
    if (std::isnan(v)) return;
    _value = Clamp(v, _min, _max);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float before = _value;
    SetValueWithoutNotify(v);
    // Compared after clamping, so dragging on past an end does not notify again.
    if (_value != before) onValueChanged.Invoke(_value);
}

// An empty range gives 0 instead of dividing by zero.
float Slider::normalizedValue() const { return _max > _min ? (_value - _min) / (_max - _min) : 0; }

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    if (fillRect) fillRect->anchorMax.x = n;
    // Moving both anchors together shifts the handle without stretching it.
    if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = n;
}

void Slider::FromPointer(Vec2 screen) {
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt || !interactable) return;
    RectTransform::Layout l = rt->ComputeLayout();
    Vec2 local = rt->ScreenToLocal(screen);
    float w = l.max.x - l.min.x;
    if (local.x == kMissing || w <= 0) return;
    // Three quarters across a 0 to 10 slider gives 7.5; points outside the rectangle are clamped
    // by SetValue.
    SetValue(_min + (local.x - l.min.x) / w * (_max - _min));
}

void Slider::OnPointerDown(const PointerEventData& e) { FromPointer(e.position); }
void Slider::OnDrag(const PointerEventData& e) { FromPointer(e.position); }

void Slider::Reflect(FieldVisitor& v) {
    v("minValue", _min);
    v("maxValue", _max);
    v("value", _value);
    v("interactable", interactable);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
}

void Slider::Awake() {
    SetRange(_min, _max);
    // Refreshes the visuals even when SetRange returned early on a non-finite limit.
    SetValueWithoutNotify(_value);
}

}  // namespace platform
