#pragma once
// The game screen's vibration on/off button: a click flips the state, swaps the icon and
// reports the new state.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Button;
class Image;
class Sprite;
}  // namespace platform

namespace tumblix {

class VibrationToggle : public platform::ComponentT<VibrationToggle> {
public:
    static constexpr const char* kTypeName = "VibrationToggle";

    platform::Image* iconImage = nullptr;
    // The scene gives both icons as image resource paths.
    std::shared_ptr<platform::Sprite> iconSpriteOn;
    std::shared_ptr<platform::Sprite> iconSpriteOff;
    platform::Button* button = nullptr;
    bool on = false;
    std::function<void(bool)> onChange;

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;

    void ManualStart(bool initialOn, std::function<void(bool)> onChangeCallback);
    void UpdateIcon();
    void OnClick();

private:
    std::string _iconSpriteOnPath;
    std::string _iconSpriteOffPath;
    int _listener = 0;
};

}  // namespace tumblix
