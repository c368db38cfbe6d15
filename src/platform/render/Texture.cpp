/*
 * Keeps RGBA pixels in memory with a version and a dirty rectangle that tell the uploader what
 * changed. SetPixel and Fill write bytes only, so an edit needs Apply or ApplyRegion after it to
 * raise the version. Load shares textures by path while someone still holds them.
 */
#include "platform/render/Texture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <map>

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

namespace platform {

namespace {
// Counts halvings of the longer side down to 1: 512 x 256 gives 10 levels, 1 x 1 gives 1.
int ChainLength(int w, int h) {
    int m = w > h ? w : h, n = 0;
    while (m > 0) {
        ++n;
        m >>= 1;
    }
    return n;
}
}  // namespace

Texture::Texture(int width, int height, bool mipChain)
    : _width(width > 0 ? width : 1), _height(height > 0 ? height : 1) {
    _mipCount = mipChain ? ChainLength(_width, _height) : 1;
    // Every byte is 255, opaque white; White() relies on this.
    _pixels.assign(static_cast<size_t>(_width) * _height * 4, 255);
}

// Clips to the image, then grows the pending rectangle to cover both: 10 x 10 at (0, 0) and 10 x
// 10 at (20, 0) become 30 x 10. A region wholly outside leaves the version alone.
void Texture::ApplyRegion(int x, int y, int w, int h) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(_width, x + w), y1 = std::min(_height, y + h);
    if (x1 <= x0 || y1 <= y0) return;
    if (_dirtyW > 0) {
        x0 = std::min(x0, _dirtyX);
        y0 = std::min(y0, _dirtyY);
        x1 = std::max(x1, _dirtyX + _dirtyW);
        y1 = std::max(y1, _dirtyY + _dirtyH);
    }
    _dirtyX = x0;
    _dirtyY = y0;
    _dirtyW = x1 - x0;
    _dirtyH = y1 - y0;
    ++_version;
}

void Texture::SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (x < 0 || y < 0 || x >= _width || y >= _height || !_readable) return;
    uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

void Texture::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i + 3 < _pixels.size(); i += 4) {
        _pixels[i] = r;
        _pixels[i + 1] = g;
        _pixels[i + 2] = b;
        _pixels[i + 3] = a;
    }
}

std::shared_ptr<Texture> Texture::Load(const std::string& resourcePath) {
    // Weak pointers let an unused texture be freed; the next Load then reads the file again.
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    if (auto it = cache.find(resourcePath); it != cache.end())
        if (auto t = it->second.lock()) return t;
    auto file = Assets::Resolve(resourcePath, {".png", ".jpg", ".jpeg"});
    if (!file) {
        Log::Error("Texture not found: " + resourcePath);
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    // stb gives the top row first, while row 0 here is the bottom one.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
    unsigned char* data = stbi_load(file->string().c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::Error("Texture could not be read: " + resourcePath + " (" +
                   (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")");
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h, true);
    t->name = resourcePath;
    t->_pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    cache[resourcePath] = t;
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = std::make_shared<Texture>(1, 1, false);
        t->name = "White";
        return t;
    }();
    return white;
}

}  // namespace platform
