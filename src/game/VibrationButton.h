#pragma once
// A second vibration switch for scenes that place their own: shown or scaled away at
// start, it flips its state and icon on each click and reports the new state.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class Sprite;
}  // namespace platform

namespace tumblix {

class VibrationButton : public platform::ComponentT<VibrationButton> {
public:
    static constexpr const char* kTypeName = "VibrationButton";

    platform::RectTransform* root = nullptr;
    platform::Button* button = nullptr;
    platform::Image* iconImage = nullptr;
    std::shared_ptr<platform::Sprite> onSprite;
    std::shared_ptr<platform::Sprite> offSprite;
    std::function<void(bool)> onChange;
    bool on = false;

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;

    void ManunalStart(bool initialState, bool visible, std::function<void(bool)> onChangeCallback);
    void UpdateView();
    void OnClick();

private:
    std::string _onSpritePath;
    std::string _offSpritePath;
};

}  // namespace tumblix
