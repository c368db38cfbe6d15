#pragma once
// A horizontal value between minValue and maxValue (0 and 1 by default), set by code or by
// pressing and dragging across its rectangle. The fill rectangle's right anchor and the
// handle's anchors follow the value.
#include "platform/core/Component.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/UiEvent.h"

namespace platform {

class RectTransform;

class Slider : public ComponentT<Slider>, public IPointerDownHandler, public IDragHandler {
public:
    static constexpr const char* kTypeName = "Slider";

    UiEvent<float> onValueChanged;
    bool interactable = true;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;

    float minValue() const { return _min; }
    float maxValue() const { return _max; }
    void SetRange(float min, float max);
    float value() const { return _value; }
    // Clamped to the range; not-a-number keeps the current value.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    void FromPointer(Vec2 screen);
    void UpdateVisuals();
    float _min = 0, _max = 1, _value = 0;
};

}  // namespace platform
