/*
 * Declares a button driven from outside: its owner supplies the callback and sound manager, calls
 * ManualUpdate with the ad state, and marks or clears the press. Input arrives through the pointer
 * interfaces and acts on pointer down alone.
 */
#pragma once
// A button that offers a rewarded ad: greyed out with a spinning loading icon until an ad
// is ready, then it takes one press.
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

namespace platform {
class Image;
class Label;
}  // namespace platform

namespace vantu {
class SoundManager;
}

namespace tumblix {

class RewardButton : public platform::ComponentT<RewardButton>,
                     public platform::IPointerDownHandler,
                     public platform::IPointerUpHandler {
public:
    static constexpr const char* kTypeName = "RewardButton";

    // Empty means a silent press.
    std::string soundName;
    platform::Color inactiveColorTint{0.5f, 0.5f, 0.5f, 1};
    platform::Image* baseImage = nullptr;
    platform::Image* movieIcon = nullptr;
    platform::Image* loadingIcon = nullptr;
    platform::Label* text = nullptr;
    // Refreshed by ManualUpdate, so a press is judged by the readiness seen at the last update.
    bool loading = false;
    std::function<void()> onDown;
    // Both originals stay white when ManualStart finds no image to read.
    platform::Color originalMovieIconColor{1, 1, 1, 1};
    platform::Color originalBaseColor{1, 1, 1, 1};
    vantu::SoundManager* soundManager = nullptr;

    bool Pressed() const { return _pressed; }
    void SetPressed(bool pressed) { _pressed = pressed; }

    void Reflect(platform::FieldVisitor& v) override;

    void ManualStart(std::function<void()> onDownCallback, bool free,
                     const std::string& textOverride, vantu::SoundManager* manager);
    void ManualUpdate(bool rewardedReady, float deltaTime);
    // Clears the press only; the colours return at the next ManualUpdate with an ad ready.
    void Reset() { _pressed = false; }

    void OnPointerDown(const platform::PointerEventData& e) override;
    // The interface requires it, but releasing has no effect.
    void OnPointerUp(const platform::PointerEventData& e) override { (void)e; }

private:
    bool _pressed = false;
};

}  // namespace tumblix
