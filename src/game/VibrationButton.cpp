/*
 * Keeps an on/off state, its icon and a change callback in step. Awake loads the sprites,
 * ManunalStart sets the state and hooks up the button, and each click then goes through OnClick.
 */
#include "game/VibrationButton.h"

#include "platform/core/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tumblix {

void VibrationButton::Reflect(platform::FieldVisitor& v) {
    v("root", root);
    v("button", button);
    v("iconImage", iconImage);
    v("onSprite", _onSpritePath);
    v("offSprite", _offSpritePath);
    v("on", on);
}

void VibrationButton::Awake() {
    // A sprite assigned beforehand is kept; the path is used only when none is set.
    if (!onSprite && !_onSpritePath.empty()) onSprite = platform::Sprite::Load(_onSpritePath);
    if (!offSprite && !_offSpritePath.empty()) offSprite = platform::Sprite::Load(_offSpritePath);
}

void VibrationButton::ManunalStart(bool initialState, bool visible,
                                   std::function<void(bool)> onChangeCallback) {
    if (button) {
        // Clears every listener on the button, so a repeated start cannot make one click flip the
        // state twice.
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { OnClick(); });
    }
    on = initialState;
    // Hiding is done with a zero scale, which leaves the object active.
    if (root)
        root->gameObject()->transform().SetLocalScale(visible ? platform::Vec3{1, 1, 1}
                                                              : platform::Vec3{0, 0, 0});
    onChange = std::move(onChangeCallback);
    UpdateView();
}

void VibrationButton::UpdateView() {
    if (iconImage) iconImage->sprite = on ? onSprite : offSprite;
}

void VibrationButton::OnClick() {
    on = !on;
    UpdateView();
    // Runs after the state and icon have changed; ManunalStart itself does not report the initial
    // state.
    if (onChange) onChange(on);
}

}  // namespace tumblix
