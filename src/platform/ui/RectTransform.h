#pragma once
// Placement of a UI element inside its parent's rectangle, in canvas units (the canvas's
// reference resolution). The object's local scale and z rotation apply about the pivot.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Affine2.h"

namespace platform {

class Canvas;

class RectTransform : public ComponentT<RectTransform> {
public:
    static constexpr const char* kTypeName = "RectTransform";

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    struct Layout {
        Affine2 toScreen;  // local (pivot at 0) canvas units to screen pixels
        Vec2 min, max;     // the rectangle in local units
        Vec2 size() const { return max - min; }
    };
    Layout ComputeLayout() const;
    // Screen-pixel corners, counter-clockwise from the bottom-left.
    void GetScreenCorners(Vec2 out[4]) const;
    bool ContainsScreenPoint(Vec2 p) const;
    Vec2 ScreenToLocal(Vec2 screen) const;
    Vec2 rectSize() const { return ComputeLayout().size(); }

    void Reflect(FieldVisitor& v) override;
};

}  // namespace platform
