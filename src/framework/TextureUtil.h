#pragma once
// Screen and texture pixels to PNG or JPEG file bytes, one mip level or all of them, and
// the bit tricks behind the mip arithmetic.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/render/Texture.h"
#include "platform/sequence/CoRetVal.h"
#include "platform/sequence/CoSequence.h"

namespace vantu {

class TextureUtil {
public:
    enum class FileType : int32_t { Png = 0, Jpeg = 1 };
    using Bytes = std::vector<uint8_t>;

    // Yields waitFrameCount frames, then reads the screen at the end of the next frame and
    // succeeds with the file bytes (empty when nothing can be read, as headless).
    static platform::CoSequence CoGetScreenshot(platform::CoRetVal<Bytes>& retVal,
                                                bool withAlpha = true, int waitFrameCount = 0,
                                                FileType fileType = FileType::Png);
    // One mip level; lower levels are point-sampled downscales of the whole texture made
    // on the GPU. None for a level past the texture's mip count or without a GPU.
    static std::optional<Bytes> ConvertToFile(platform::Texture& texture, int mipLevel = 0,
                                              FileType fileType = FileType::Png);
    static std::vector<std::optional<Bytes>> ConvertAllLevelToFile(
        platform::Texture& texture, FileType fileType = FileType::Png);
    // None for an unreadable texture or another file type.
    static std::optional<Bytes> ConvertReadableTextureToFile(const platform::Texture& texture,
                                                             FileType fileType);
    static int GetMipmapCount(const platform::Texture& texture) { return texture.mipmapCount(); }

    static int CountMipLevel(int width, int height);
    static int ToPow2RoundUp(int x);
    static int MakeAll1UnderMsb(int x);
    static int CountBitOne(int x);

    // RGBA (4) or RGB (3) pixels, rows bottom-up, to file bytes; none on failure.
    static std::optional<Bytes> Encode(const uint8_t* pixels, int width, int height, int components,
                                       FileType fileType);
};

}  // namespace vantu
