#pragma once
// A rectangle of a texture with a pivot; loaded from an image asset ("Sprites/finger").
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace platform {

class Sprite {
public:
    std::string name;
    std::shared_ptr<Texture> texture;
    // In texture pixels from the bottom-left.
    Vec4 rect{0, 0, 1, 1};  // x, y, width, height
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, std::string name = "");
    // Null (logged) when the image is missing.
    static std::shared_ptr<Sprite> Load(const std::string& resourcePath);
};

}  // namespace platform
