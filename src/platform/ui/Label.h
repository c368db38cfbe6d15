#pragma once
// UI text in the CJK font, placed in its rectangle by alignment; fontSize is in canvas
// units. Text wider than the rectangle overflows rather than being cut.
#include <string>

#include "platform/render/TextAnchor.h"
#include "platform/ui/Graphic.h"

namespace platform {

class Label : public ComponentT<Label, Graphic> {
public:
    static constexpr const char* kTypeName = "Label";

    std::string text;
    int fontSize = 60;
    TextAnchor alignment = TextAnchor::MiddleCenter;

    void OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) override;
    void Reflect(FieldVisitor& v) override;
};

}  // namespace platform
