#pragma once
// 3D text in the world (the numbers on balls, walls and goal slots). A line is
// characterSize world units tall; fontSize is the raster size in pixels (quality only).
// The text faces the object's -z, so it reads from a camera looking along +z.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/TextAnchor.h"

namespace platform {

class TextMesh : public ComponentT<TextMesh> {
public:
    static constexpr const char* kTypeName = "TextMesh";

    std::string text;
    Color color{1, 1, 1, 1};
    float characterSize = 1.0f;
    int fontSize = 64;
    TextAnchor anchor = TextAnchor::MiddleCenter;
    int alignment = 1;  // 0 left, 1 centre, 2 right

    void Reflect(FieldVisitor& v) override;
};

}  // namespace platform
