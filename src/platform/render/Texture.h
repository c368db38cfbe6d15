#pragma once
// An RGBA8 image kept on the CPU; the renderer uploads it and re-uploads on a new version.
// Textures whose pixels were dropped after upload are not readable.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class FilterMode { Point, Bilinear };

class Texture {
public:
    Texture() = default;
    Texture(int width, int height, bool mipChain = false);

    std::string name;
    int width() const { return _width; }
    int height() const { return _height; }
    // 1 without mip maps, else the full chain.
    int mipmapCount() const { return _mipCount; }
    bool isReadable() const { return _readable; }
    FilterMode filterMode = FilterMode::Bilinear;
    bool wrapRepeat = false;

    // Row 0 is the bottom row, 4 bytes a pixel.
    std::vector<uint8_t>& pixels() { return _pixels; }
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    void SetPixel(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // After editing pixels.
    void Apply() {
        ++_version;
        _fullDirty = true;
    }
    // After editing only this rectangle (pixels from the bottom-left): the next upload sends
    // just the union of the rectangles changed since the last one.
    void ApplyRegion(int x, int y, int w, int h);
    // Keeps only the GPU copy after the next upload.
    void MakeNoLongerReadable() { _dropAfterUpload = true; }
    uint32_t version() const { return _version; }

    // From an image asset ("Sprites/ball" -> .png/.jpg); none (logged) when missing.
    static std::shared_ptr<Texture> Load(const std::string& resourcePath);
    // A plain white 1x1, the stand-in where no texture is set.
    static std::shared_ptr<Texture> White();

private:
    friend class GlResources;
    int _width = 0, _height = 0, _mipCount = 1;
    bool _readable = true;
    bool _dropAfterUpload = false;
    uint32_t _version = 1;
    // What changed since the renderer last uploaded: everything, or this rectangle.
    bool _fullDirty = true;
    int _dirtyX = 0, _dirtyY = 0, _dirtyW = 0, _dirtyH = 0;
    std::vector<uint8_t> _pixels;
};

}  // namespace platform
