#pragma once
// A sprite drawn as a quad in the world, facing -z, sized by its pixels per unit.
// Prefab field "sprite" is an image resource path.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/render/Sprite.h"

namespace platform {

class SpriteRenderer : public ComponentT<SpriteRenderer> {
public:
    static constexpr const char* kTypeName = "SpriteRenderer";

    std::shared_ptr<Sprite> sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false, flipY = false;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    std::string _spritePath;
};

}  // namespace platform
