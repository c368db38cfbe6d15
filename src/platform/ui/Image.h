#pragma once
// A sprite (or plain colour) stretched over the rectangle, tinted by color.
// Prefab field "sprite" is an image resource path.
#include <memory>
#include <string>

#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

namespace platform {

class Image : public ComponentT<Image, Graphic> {
public:
    static constexpr const char* kTypeName = "Image";

    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;

    void OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) override;
    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    std::string _spritePath;
};

}  // namespace platform
