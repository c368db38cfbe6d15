#pragma once
// Text rasterised with SDL2_ttf into cached textures (white glyphs, alpha coverage), so a
// label's colour is a tint. The font is the CJK one found through fontconfig, or the file
// named by SetFontPath / the TUMBLIX_FONT environment variable.
#include <memory>
#include <string>

#include "platform/render/Texture.h"

namespace platform {

class Font {
public:
    static constexpr const char* kDefaultFamily = "WenQuanYi Micro Hei";

    // Overrides the font file (empty: back to the default lookup).
    static void SetFontPath(const std::string& path);
    // The file in use; empty when none was found (logged once).
    static std::string FontPath();
    // A texture of the text at pixelSize; null for empty text or without a font.
    // Lines are split at '\n'. alignment: 0 left, 1 centre, 2 right.
    static std::shared_ptr<Texture> RenderText(const std::string& text, int pixelSize,
                                               int alignment = 1);
    // The size to raster a text shown at pixelSize: exact up to kExactRasterSizes, then
    // snapped up to a ladder, so a label whose size animates reuses a bounded set of
    // rasters and open font sizes instead of one per frame.
    static constexpr int kExactRasterSizes = 32;
    static int RasterSize(int pixelSize);
    static int openSizes();
    static size_t cacheSize();
    static void ClearCache();
};

}  // namespace platform
