#pragma once
// Copies a sound folder for the page with every WAV clip at the lowest of a few sample
// rates whose playback through the game's mixer stays within a set distance of the
// original's (signal to difference ratio), as 16-bit PCM, which the game's loader reads.
// Clips that need their full rate, and files that are not readable WAV, go as they are.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace websounds {

class SoundPacker {
public:
    struct Options {
        std::vector<int> rates = {16000, 22050, 24000, 32000};
        double minSnrDb = 40.0;
        int deviceRate = 48000;
    };

    struct Choice {
        int rate = 0;  // the clip's own rate when no lower one passes
        double snrDb = 200.0;
        float peak = 0.0f;               // of the shipped samples
        std::vector<uint8_t> wav;        // empty when the original file goes as it is
        std::vector<std::string> tried;  // "22050 Hz: 38.1 dB" per rate measured
    };

    struct Summary {
        int clips = 0, resampled = 0, copied = 0, failures = 0;
        uintmax_t bytesBefore = 0, bytesAfter = 0;
        std::vector<std::string> lines;  // one per clip, for the build log
    };

    static Choice Pick(const platform::AudioClipPtr& clip, const Options& options);

    // Writes only files whose bytes change and removes files `from` no longer has.
    static Summary PackFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                              const Options& options);
};

}  // namespace websounds
