/*
 * Tints a graphic between press and release, and raises onClick on a click while interactable and
 * enabled. _pressed pairs each tint with one restore.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

namespace platform {

void Button::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Button::OnPointerClick(const PointerEventData&) {
    if (interactable && IsActiveAndEnabled()) onClick.Invoke();
}

void Button::OnPointerDown(const PointerEventData&) {
    // A second press must not save the tinted colour as the rest colour.
    if (!interactable || _pressed) return;
    _pressed = true;
    if (targetGraphic) {
        _restColor = targetGraphic->color;
        Color c = _restColor;
        targetGraphic->color = {c.x * pressedTint.x, c.y * pressedTint.y, c.z * pressedTint.z, c.w};
    }
}

void Button::OnPointerUp(const PointerEventData&) {
    // Does not test interactable, so a button disabled while held still gets its colour back.
    if (!_pressed) return;
    _pressed = false;
    if (targetGraphic) targetGraphic->color = _restColor;
}

void Button::Reflect(FieldVisitor& v) {
    v("interactable", interactable);
    v("pressedTint", pressedTint);
    v("targetGraphic", targetGraphic);
}

}  // namespace platform
