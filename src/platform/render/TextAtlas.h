#pragma once
// Rasterised texts packed into a few shared pages, so the numbers on many balls (and the HUD's
// labels) draw from one texture in one batch instead of a texture and a draw call each. The
// pixels are Font::RenderText's; a text too big for a page keeps its own texture.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace platform {

class TextAtlas {
public:
    // Small pages, added as texts need them: a level's texts fill one or two, and each
    // page is held twice (here and on the GPU).
    static constexpr int kPageSize = 512;
    // Past this many pages the one used longest ago is dropped with its texts. A counting
    // label leaves a text per value behind, so the cap is what bounds a long session.
    static constexpr int kMaxPages = 6;

    struct Entry {
        std::shared_ptr<Texture> texture;
        Vec2 uvMin{0, 0}, uvMax{1, 1};
        int width = 0, height = 0;  // of the text, in pixels
    };
    // False for empty text or without a font (as Font::RenderText gives null).
    static bool Find(const std::string& text, int pixelSize, int alignment, Entry& out);
    static int pageCount();
    static void Clear();
};

}  // namespace platform
