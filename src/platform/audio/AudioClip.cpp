/*
 * Takes over decoded samples and counts whole frames: 9 samples in stereo give 4, leaving the odd
 * one out.
 */
#include "platform/audio/AudioClip.h"

namespace platform {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : _name(std::move(name)),
      _samples(std::move(samples)),
      _channels(channels > 0 ? channels : 1),
      _sampleRate(sampleRate),
      _frames(static_cast<int>(_samples.size() / static_cast<size_t>(_channels))) {}

}  // namespace platform
