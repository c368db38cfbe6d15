/*
 * Draws a string as one textured quad. The text is looked up in TextAtlas at its on-screen pixel
 * size, then measured back in canvas units, aligned in the rectangle and mapped to the screen.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/render/Font.h"
#include "platform/render/TextAtlas.h"
#include "platform/ui/RectTransform.h"

namespace platform {

void Label::OnPopulateMesh(std::vector<Renderer::ScreenQuad>& quads) {
    RectTransform* rt = rectTransform();
    if (!rt || text.empty() || color.w <= 0) return;
    RectTransform::Layout l = rt->ComputeLayout();
    // Raster at the on-screen size so glyphs stay sharp; lay out in canvas units.
    Vec2 unitX = l.toScreen.Apply({1, 0}) - l.toScreen.Apply({0, 0});
    // Length of one canvas unit in pixels, including the scale of the canvas and parents; a zero
    // length falls back to 1 below.
    float onScreen = Length(unitX);
    int px = Font::RasterSize(
        static_cast<int>(std::lround(fontSize * (onScreen > 0 ? onScreen : 1))));
    // Counts row by row from the top left: 5 gives column 5 % 3 = 2 (right) and row 5 / 3 = 1
    // (middle).
    int a = static_cast<int>(alignment);
    TextAtlas::Entry tex;
    if (!TextAtlas::Find(text, px, a % 3, tex)) return;
    // Uses the size RasterSize returned, not the one asked for: font size 60 at 30 pixels gives 2,
    // so a texture 100 wide spans 200 units.
    float k = static_cast<float>(fontSize) / static_cast<float>(px);
    float w = tex.width * k, h = tex.height * k;
    float x0 = a % 3 == 0 ? l.min.x : (a % 3 == 1 ? (l.min.x + l.max.x - w) * 0.5f : l.max.x - w);
    float y0 = a / 3 == 0 ? l.max.y - h : (a / 3 == 1 ? (l.min.y + l.max.y - h) * 0.5f : l.min.y);
    Renderer::ScreenQuad q;
    q.texture = tex.texture;
    q.uvMin = tex.uvMin;
    q.uvMax = tex.uvMax;
    q.color = color;
    q.corners[0] = l.toScreen.Apply({x0, y0});
    q.corners[1] = l.toScreen.Apply({x0 + w, y0});
    q.corners[2] = l.toScreen.Apply({x0 + w, y0 + h});
    q.corners[3] = l.toScreen.Apply({x0, y0 + h});
    quads.push_back(q);
}

void Label::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("text", text);
    v("fontSize", fontSize);
    v("alignment", alignment);
}

}  // namespace platform
