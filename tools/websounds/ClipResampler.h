#pragma once
// Sample-rate conversion for shipping clips at a lower rate, and the measure of what the
// conversion costs once the game's mixer plays the clip back at the device rate.
#include <vector>

#include "platform/audio/AudioClip.h"

namespace websounds {

class ClipResampler {
public:
    // Windowed-sinc low-pass conversion of interleaved samples; the pass band ends just
    // below the new Nyquist frequency, so nothing above it folds back as an alias.
    static std::vector<float> Resample(const std::vector<float>& interleaved, int channels,
                                       int fromRate, int toRate);

    // The clip as the game's mixer plays it at deviceRate (mono mix-down of one voice at
    // full gain), for `frames` output frames.
    static std::vector<float> PlayBack(const platform::AudioClipPtr& clip, int deviceRate,
                                       int frames);

    // Signal to difference ratio of `test` against `reference` in dB (the shorter length
    // counts; the missing tail of a shorter test counts as difference). 200 when equal.
    static double SnrDb(const std::vector<float>& reference, const std::vector<float>& test);

    static float Peak(const std::vector<float>& samples);
};

}  // namespace websounds
