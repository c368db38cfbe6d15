/*
 * Runs the vibration switch: Awake fills in the icons, ManualStart sets the state and registers
 * the click handler, and OnClick flips and reports it.
 */
#include "game/VibrationToggle.h"

#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace tumblix {

void VibrationToggle::Reflect(platform::FieldVisitor& v) {
    v("iconImage", iconImage);
    v("iconSpriteOn", _iconSpriteOnPath);
    v("iconSpriteOff", _iconSpriteOffPath);
    v("button", button);
    v("on", on);
}

void VibrationToggle::Awake() {
    // The path is only a fallback for a sprite that has not been set already.
    if (!iconSpriteOn && !_iconSpriteOnPath.empty())
        iconSpriteOn = platform::Sprite::Load(_iconSpriteOnPath);
    if (!iconSpriteOff && !_iconSpriteOffPath.empty())
        iconSpriteOff = platform::Sprite::Load(_iconSpriteOffPath);
}

void VibrationToggle::ManualStart(bool initialOn, std::function<void(bool)> onChangeCallback) {
    on = initialOn;
    onChange = std::move(onChangeCallback);
    if (button) {
        // A second start replaces the handler instead of stacking one that flips back.
        if (_listener) button->onClick.RemoveListener(_listener);
        // The returned id lets a later start remove just this handler and leave other listeners on
        // the button; 0 means none is registered yet.
        _listener = button->onClick.AddListener([this] { OnClick(); });
    }
    UpdateIcon();
}

void VibrationToggle::UpdateIcon() {
    if (iconImage) iconImage->sprite = on ? iconSpriteOn : iconSpriteOff;
}

void VibrationToggle::OnClick() {
    on = !on;
    UpdateIcon();
    // Called last, so the callback sees the new state and icon.
    if (onChange) onChange(on);
}

}  // namespace tumblix
