#pragma once
// RIFF WAVE reading (PCM 8/16/24/32-bit and 32-bit float) and 16-bit PCM writing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace platform {

class WavCodec {
public:
    struct Result {
        AudioClipPtr clip;  // null on failure
        std::string error;
    };

    static Result Decode(const std::vector<uint8_t>& bytes, const std::string& name);
    static Result ReadFile(const std::filesystem::path& file, const std::string& name);

    // Samples are clamped to [-1, 1] and rounded to 16 bits.
    static std::vector<uint8_t> Encode16(const std::vector<float>& interleaved, int channels,
                                         int sampleRate);
    static bool WriteFile16(const std::filesystem::path& file,
                            const std::vector<float>& interleaved, int channels, int sampleRate,
                            std::string* error = nullptr);
};

}  // namespace platform
