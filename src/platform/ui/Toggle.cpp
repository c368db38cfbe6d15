/*
 * Holds an on/off state and enables its optional graphic to match; listeners hear only real
 * changes, after the graphic is updated.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Graphic.h"

namespace platform {

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    if (graphic) graphic->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (interactable && IsActiveAndEnabled()) SetIsOn(!_isOn);
}

void Toggle::Reflect(FieldVisitor& v) {
    v("isOn", _isOn);
    v("interactable", interactable);
    v("graphic", graphic);
}

// Matches the graphic to the initial state without notifying listeners.
void Toggle::Awake() { SetIsOnWithoutNotify(_isOn); }

}  // namespace platform
