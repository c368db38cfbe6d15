/*
 * Turns pixels from a readable texture, a GPU read or the screen into image file bytes held in
 * memory. These paths all end in Encode, where stb hands its output to Append piece by piece.
 * CoGetScreenshot delivers through the caller's CoRetVal, while the others return an optional. The
 * bit helpers at the end build on one another and touch no texture.
 */
#include "framework/TextureUtil.h"

#include <stb/stb_image_write.h>

#include <memory>

#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/sequence/SequenceWait.h"

namespace vantu {

using platform::Log;

namespace {
// stb may call this many times for one image, so the bytes are added at the end.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<TextureUtil::Bytes*>(context);
    auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}
}  // namespace

std::optional<TextureUtil::Bytes> TextureUtil::Encode(const uint8_t* pixels, int w, int h,
                                                      int comps, FileType type) {
    if (!pixels || w <= 0 || h <= 0 || (comps != 3 && comps != 4)) return std::nullopt;
    if (type != FileType::Png && type != FileType::Jpeg) return std::nullopt;
    Bytes out;
    // Rows come bottom-up but image files store the top row first. The switch is global to stb, so
    // it is reset before any return to leave other writers unaffected.
    stbi_flip_vertically_on_write(1);
    int ok = type == FileType::Png
                 ? stbi_write_png_to_func(Append, &out, w, h, comps, pixels, w * comps)
                 : stbi_write_jpg_to_func(Append, &out, w, h, comps, pixels, 75);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        Log::Error("TextureUtil: encoding failed");
        return std::nullopt;
    }
    return out;
}

std::optional<TextureUtil::Bytes> TextureUtil::ConvertReadableTextureToFile(
    const platform::Texture& t, FileType type) {
    if (!t.isReadable()) return std::nullopt;
    return Encode(t.pixels().data(), t.width(), t.height(), 4, type);
}

std::optional<TextureUtil::Bytes> TextureUtil::ConvertToFile(platform::Texture& t, int mipLevel,
                                                             FileType type) {
    if (mipLevel < 0) return std::nullopt;
    // A side never drops below 1: 256x4 at level 3 gives 32x1.
    int w = std::max(1, t.width() >> mipLevel), h = std::max(1, t.height() >> mipLevel);
    if (t.isReadable() && mipLevel == 0) return ConvertReadableTextureToFile(t, type);
    if (mipLevel >= t.mipmapCount()) return std::nullopt;
    platform::Renderer* r = platform::Renderer::Current();
    Bytes px;
    if (!r || !r->ReadTextureScaled(t, w, h, px)) return std::nullopt;
    return Encode(px.data(), w, h, 4, type);
}

std::vector<std::optional<TextureUtil::Bytes>> TextureUtil::ConvertAllLevelToFile(
    platform::Texture& t, FileType type) {
    std::vector<std::optional<Bytes>> out;
    for (int i = 0; i < GetMipmapCount(t); ++i) out.push_back(ConvertToFile(t, i, type));
    return out;
}

platform::CoSequence TextureUtil::CoGetScreenshot(platform::CoRetVal<Bytes>& retVal, bool withAlpha,
                                                  int waitFrameCount, FileType fileType) {
    for (int i = 0; i < waitFrameCount; ++i) co_yield nullptr;
    platform::Renderer* r = platform::Renderer::Current();
    if (!r) {
        retVal.Succeed({});
        co_return;
    }
    auto* ret = &retVal;
    // The callback runs after this call returns, so retVal must outlive the sequence. Both of its
    // paths call Succeed, because the wait below ends only on isDone.
    r->RequestEndOfFrame([r, ret, withAlpha, fileType] {
        Bytes px;
        int w = 0, h = 0;
        if (!r->ReadPixels(px, w, h, withAlpha)) {
            ret->Succeed({});
            return;
        }
        auto file = Encode(px.data(), w, h, withAlpha ? 4 : 3, fileType);
        ret->Succeed(file ? std::move(*file) : Bytes{});
    });
    co_yield platform::SequenceWait([ret] { return ret->isDone; });
}

// Copies the highest set bit into all lower ones: 300 becomes 511. Negative input becomes -1.
int TextureUtil::MakeAll1UnderMsb(int x) {
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 3;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x;
}

// Adds up bits in pairs, then in fours, then in bytes; the multiplication gathers the byte sums in
// the top byte. 511 gives 9.
int TextureUtil::CountBitOne(int x) {
    uint32_t v = static_cast<uint32_t>(x);
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0fu;
    return static_cast<int>((v * 0x01010101u) >> 24);
}

// For 300x200 the longer side gives 511, so 9 levels: 300, 150, 75, 37, 18, 9, 4, 2, 1.
int TextureUtil::CountMipLevel(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return CountBitOne(MakeAll1UnderMsb(std::max(width, height)));
}

// Subtracting 1 first keeps exact powers: 256 stays 256, while 300 becomes 512.
int TextureUtil::ToPow2RoundUp(int x) {
    if (x == 0) return 0;
    // Unsigned add: 2^31 has no positive int, so the top case wraps instead of overflowing.
    return static_cast<int>(static_cast<uint32_t>(MakeAll1UnderMsb(x - 1)) + 1u);
}

}  // namespace vantu
