#pragma once
// Base of every drawn UI element; also what pointer hit testing looks at. A subclass that
// clears the quads in OnPopulateMesh draws nothing but still receives pointers.
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Renderer.h"

namespace platform {

class RectTransform;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;

    // Adds this element's quads; the base adds one quad of `color` over the rectangle.
    virtual void OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads);
    // The RectTransform on the same object; null when it has none.
    RectTransform* rectTransform() const;
    // Hit test in screen pixels.
    virtual bool Raycast(Vec2 screenPoint) const;

    void SetAlpha(float a) { color.w = a; }
    void Reflect(FieldVisitor& v) override;
};

}  // namespace platform
