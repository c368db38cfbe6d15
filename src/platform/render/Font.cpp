/*
 * Rasterises text into white textures with the glyph coverage in alpha and keeps recent ones for
 * reuse. One shared state holds the resolved font path, an open font per size and the cached
 * textures. RenderText asks the cache first, then FontAt for an open font, which takes its file
 * from FontPath. A new font path closes the fonts and empties the cache, as both came from the old
 * file. Nothing here locks, so calls must not overlap between threads.
 */
#include "platform/render/Font.h"

#include <SDL2/SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <vector>

#include "platform/core/Log.h"

namespace platform {

namespace {

constexpr size_t kCacheLimit = 1024;
// Changing texts (timers, counters) each leave a texture behind; the atlas keeps its own
// copy of the small ones, so a few megabytes of recent texts are enough.
constexpr size_t kCacheBytes = 4u << 20;
// Each open size holds a face and its glyph cache; the few sizes in use stay open.
constexpr size_t kMaxOpenSizes = 8;

struct OpenFont {
    // Null records a size that failed to open, so later calls return at once instead of trying and
    // logging again.
    TTF_Font* font = nullptr;
    uint64_t lastUse = 0;
};

struct FontState {
    std::string overridePath;
    std::string resolvedPath;
    bool resolved = false;
    bool reportedMissing = false;
    std::map<int, OpenFont> bySize;
    // Grows with each use of a font; the smallest lastUse marks the size to close first.
    uint64_t useClock = 0;
    // Most recent first; entries keyed by size and text.
    std::list<std::pair<std::string, std::shared_ptr<Texture>>> lru;
    // List iterators stay valid while other entries move or go, so the index can point straight
    // into lru.
    std::map<std::string, decltype(lru)::iterator> index;
    size_t bytes = 0;  // pixels held by lru
};

// From the size, not the pixels, which the renderer may drop after upload.
size_t TextureBytes(const Texture& t) {
    // Four bytes a pixel: a 256 x 64 text counts 65536, so 64 of them reach kCacheBytes.
    return static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()) * 4;
}

FontState& State() {
    static FontState s;
    return s;
}

std::string FindWithFontconfig(const char* family) {
    std::string out;
#ifdef __EMSCRIPTEN__
    (void)family;
    return out;
#else
    if (!FcInit()) return out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (!pat) return out;
    // fontconfig expects both substitutions before a match; they fill in the aliases and defaults
    // of the pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* fam = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The string belongs to the matched pattern, so it is copied before the pattern is
            // destroyed.
            out = reinterpret_cast<const char*>(file);
            // fontconfig always answers something; keep only a font with CJK coverage.
            FcCharSet* cs = nullptr;
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && cs &&
                !FcCharSetHasChar(cs, 0x5173)) {
                out.clear();
            }
        }
        (void)fam;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
#endif
}

void CloseFonts(FontState& s) {
    for (auto& [size, f] : s.bySize)
        if (f.font) TTF_CloseFont(f.font);
    s.bySize.clear();
}

TTF_Font* FontAt(int size) {
    FontState& s = State();
    if (auto it = s.bySize.find(size); it != s.bySize.end()) {
        it->second.lastUse = ++s.useClock;
        return it->second.font;
    }
    std::string path = Font::FontPath();
    if (path.empty()) return nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::Error(std::string("Font: TTF_Init failed: ") + TTF_GetError());
        s.bySize[size] = {nullptr, ++s.useClock};
        return nullptr;
    }
    // Room is made before the new size goes in, so the new one cannot be picked as the oldest.
    if (s.bySize.size() >= kMaxOpenSizes) {
        auto oldest = s.bySize.begin();
        for (auto it = s.bySize.begin(); it != s.bySize.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        if (oldest->second.font) TTF_CloseFont(oldest->second.font);
        s.bySize.erase(oldest);
    }
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f) Log::Error("Font: cannot open " + path + ": " + TTF_GetError());
    s.bySize[size] = {f, ++s.useClock};
    return f;
}

}  // namespace

void Font::SetFontPath(const std::string& path) {
    FontState& s = State();
    CloseFonts(s);
    s.overridePath = path;
    s.resolved = false;
    s.reportedMissing = false;
    ClearCache();
}

std::string Font::FontPath() {
    FontState& s = State();
    if (!s.resolved) {
        // Set before the search, so a failed one is not repeated until SetFontPath resets it.
        s.resolved = true;
        // An explicit path wins over the environment variable, which wins over fontconfig.
        std::string p = s.overridePath;
        if (p.empty())
            if (const char* env = std::getenv("TUMBLIX_FONT")) p = env;
        if (p.empty()) p = FindWithFontconfig(kDefaultFamily);
        // With an error code the check reports an unreachable path as not a file instead of
        // throwing.
        std::error_code ec;
        if (!p.empty() && !std::filesystem::is_regular_file(p, ec)) {
            Log::Error("Font file not found: " + p);
            p.clear();
            // The path was named in the message above, so the general one below is left out.
            s.reportedMissing = true;
        }
        s.resolvedPath = p;
    }
    if (s.resolvedPath.empty() && !s.reportedMissing) {
        s.reportedMissing = true;
        Log::Error(std::string("Font not found: ") + kDefaultFamily + "; text is not drawn");
    }
    return s.resolvedPath;
}

std::shared_ptr<Texture> Font::RenderText(const std::string& text, int pixelSize, int alignment) {
    if (text.empty()) return nullptr;
    // Clamped before the key is built, so sizes 1 and 4 share one entry.
    if (pixelSize < 4) pixelSize = 4;
    if (pixelSize > 512) pixelSize = 512;
    FontState& s = State();
    // The text comes last: a colon inside it cannot make two keys alike, since the parts before it
    // are plain numbers.
    std::string key = std::to_string(pixelSize) + ":" + std::to_string(alignment) + ":" + text;
    if (auto it = s.index.find(key); it != s.index.end()) {
        // Splicing moves the node without copying it, so the iterator in the index stays right.
        s.lru.splice(s.lru.begin(), s.lru, it->second);
        return it->second->second;
    }
    TTF_Font* font = FontAt(pixelSize);
    if (!font) return nullptr;

    std::vector<std::string> lines;
    size_t start = 0;
    // A newline at the end opens one more, empty line: "a\n" gives "a" and "".
    for (;;) {
        size_t nl = text.find('\n', start);
        lines.push_back(
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    int lineHeight = TTF_FontLineSkip(font);
    std::vector<SDL_Surface*> surfaces;
    // Starts at 1 so that a text of blank lines still gets a texture of valid size.
    int width = 1;
    for (auto& l : lines) {
        SDL_Surface* surf =
            l.empty() ? nullptr
                      : TTF_RenderUTF8_Blended(font, l.c_str(), SDL_Color{255, 255, 255, 255});
        // In this format alpha is the fourth byte of a pixel on a little-endian machine, which the
        // copy below reads as x * 4 + 3.
        SDL_Surface* conv =
            surf ? SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
        if (surf) SDL_FreeSurface(surf);
        if (conv && conv->w > width) width = conv->w;
        surfaces.push_back(conv);
    }
    int height = lineHeight * static_cast<int>(lines.size());
    auto tex = std::make_shared<Texture>(width, height > 0 ? height : 1, false);
    tex->name = text;
    tex->Fill(255, 255, 255, 0);
    for (size_t li = 0; li < surfaces.size(); ++li) {
        SDL_Surface* sf = surfaces[li];
        if (!sf) continue;
        int x0 = alignment == 0 ? 0 : (alignment == 2 ? width - sf->w : (width - sf->w) / 2);
        // Rows past the line height are cut, so a line keeps to its own strip and ty cannot fall
        // below 0.
        for (int y = 0; y < sf->h && y < lineHeight; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(sf->pixels) + y * sf->pitch;
            int ty = height - 1 - (static_cast<int>(li) * lineHeight + y);
            for (int x = 0; x < sf->w; ++x)
                tex->SetPixel(x0 + x, ty, 255, 255, 255, row[x * 4 + 3]);
        }
        SDL_FreeSurface(sf);
    }
    s.lru.emplace_front(key, tex);
    s.index[key] = s.lru.begin();
    s.bytes += TextureBytes(*tex);
    // The newest entry stays even if it alone passes the byte limit. A dropped texture lives on
    // while a caller holds it.
    while (s.lru.size() > 1 && (s.lru.size() > kCacheLimit || s.bytes > kCacheBytes)) {
        s.bytes -= TextureBytes(*s.lru.back().second);
        s.index.erase(s.lru.back().first);
        s.lru.pop_back();
    }
    return tex;
}

int Font::RasterSize(int pixelSize) {
    if (pixelSize < 4) return 4;
    if (pixelSize <= kExactRasterSizes) return pixelSize;
    // Up to the next step of 1/12 octave: drawn at most 6% smaller than rastered.
    double steps = std::ceil(12.0 * std::log2(pixelSize / double(kExactRasterSizes)) - 1e-9);
    // For 41, 12 * log2(41 / 32) is 4.29, so step 5 gives 42.7 and a raster of 43; 42 shares it.
    // The small subtraction above keeps an exact step such as 64 from slipping to the next.
    int snapped = static_cast<int>(std::lround(kExactRasterSizes * std::exp2(steps / 12.0)));
    return std::min(std::max(snapped, pixelSize), 512);
}

int Font::openSizes() { return static_cast<int>(State().bySize.size()); }

size_t Font::cacheSize() { return State().lru.size(); }

void Font::ClearCache() {
    // Textures that callers still hold survive this; only the cache's share in them ends.
    State().lru.clear();
    State().index.clear();
    State().bytes = 0;
}

}  // namespace platform
