#pragma once
// Something that writes into an output block on the audio thread (a synthesizer). Each
// filter gets its own block, silent on entry, which the mixer then adds to the output.
namespace platform {

class AudioFilter {
public:
    virtual ~AudioFilter() = default;
    // Interleaved samples: `length` floats, `channels` per frame.
    virtual void OnAudioFilterRead(float* data, int length, int channels) = 0;
};

}  // namespace platform
