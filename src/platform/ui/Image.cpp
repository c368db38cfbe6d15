/*
 * Draws one quad, textured when a sprite is present and plain otherwise. Reflect exposes the
 * sprite's path and Awake loads it; hit testing stays with Graphic and covers the full rectangle
 * even when the picture is shrunk to keep its aspect.
 */
#include "platform/ui/Image.h"

#include "platform/ui/RectTransform.h"

namespace platform {

void Image::OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) {
    RectTransform* rt = rectTransform();
    if (!rt || color.w <= 0) return;
    RectTransform::Layout l = rt->ComputeLayout();
    Vec2 mn = l.min, mx = l.max;
    Renderer::ScreenQuad q;
    q.color = color;
    if (sprite && sprite->texture) {
        q.texture = sprite->texture;
        float tw = static_cast<float>(sprite->texture->width()),
              th = static_cast<float>(sprite->texture->height());
        // Sprite rect is x, y, width, height in texels: x 64 and width 32 in a 128-wide texture
        // give u from 0.5 to 0.75.
        q.uvMin = {sprite->rect.x / tw, sprite->rect.y / th};
        q.uvMax = {(sprite->rect.x + sprite->rect.z) / tw, (sprite->rect.y + sprite->rect.w) / th};
        if (preserveAspect && sprite->rect.w > 0) {
            float want = sprite->rect.z / sprite->rect.w;
            Vec2 size = mx - mn;
            Vec2 c = (mn + mx) * 0.5f;
            // Shrinks the longer side about the centre: a square sprite in a 200 x 100 rectangle
            // becomes 100 x 100.
            if (size.x / size.y > want)
                size.x = size.y * want;
            else
                size.y = size.x / want;
            mn = c - size * 0.5f;
            mx = c + size * 0.5f;
        }
    }
    q.corners[0] = l.toScreen.Apply(mn);
    q.corners[1] = l.toScreen.Apply({mx.x, mn.y});
    q.corners[2] = l.toScreen.Apply(mx);
    q.corners[3] = l.toScreen.Apply({mn.x, mx.y});
    quads.push_back(q);
}

void Image::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("sprite", _spritePath);
    v("preserveAspect", preserveAspect);
}

void Image::Awake() {
    // A sprite assigned before Awake wins over the path.
    if (!sprite && !_spritePath.empty()) sprite = Sprite::Load(_spritePath);
}

}  // namespace platform
