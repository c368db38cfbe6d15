#pragma once
// An on/off switch: a click flips isOn, shows or hides its checkmark graphic and calls
// onValueChanged with the new value.
#include "platform/core/Component.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class Graphic;

class Toggle : public ComponentT<Toggle>, public IPointerClickHandler {
public:
    static constexpr const char* kTypeName = "Toggle";

    UiEvent<bool> onValueChanged;
    bool interactable = true;
    Graphic* graphic = nullptr;  // the checkmark

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(const PointerEventData& e) override;
    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    bool _isOn = true;
};

}  // namespace platform
