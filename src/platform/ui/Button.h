#pragma once
// Calls onClick when a press is released over it. Needs a Graphic (an Image) on the same
// object or below for hit testing; tints it while pressed.
#include "platform/core/Component.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class Graphic;

class Button : public ComponentT<Button>,
               public IPointerClickHandler,
               public IPointerDownHandler,
               public IPointerUpHandler {
public:
    static constexpr const char* kTypeName = "Button";

    UiEvent<> onClick;
    bool interactable = true;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1};
    Graphic* targetGraphic = nullptr;

    bool pressed() const { return _pressed; }
    void OnPointerClick(const PointerEventData& e) override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    bool _pressed = false;
    Color _restColor{1, 1, 1, 1};
};

}  // namespace platform
