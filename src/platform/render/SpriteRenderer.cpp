/*
 * Reflect exchanges the sprite's path and Awake loads it, so the fields must be filled first; a
 * sprite already set is kept.
 */
#include "platform/render/SpriteRenderer.h"

namespace platform {

void SpriteRenderer::Reflect(FieldVisitor& v) {
    v("sprite", _spritePath);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
}

void SpriteRenderer::Awake() {
    if (!sprite && !_spritePath.empty()) sprite = Sprite::Load(_spritePath);
}

}  // namespace platform
