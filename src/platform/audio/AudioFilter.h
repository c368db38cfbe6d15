#pragma once
// Something that writes into an output block on the audio thread (a synthesizer). Each
// filter gets its own block, silent on entry, which the mixer then adds to the output.
namespace platform {

class AudioFilter {
public:
    virtual ~AudioFilter() = default;
    // Interleaved samples: `length` floats, `channels` per frame.
    virtual void OnAudioFilterRead(float* data, int length, int channels) = 0;
    // A block nobody will hear (the headless output): a filter may skip computing samples,
    // but must keep up whatever the main thread can see. `data` is the same scratch block.
    virtual void OnAudioFilterUnheard(float* data, int length, int channels) {
        OnAudioFilterRead(data, length, channels);
    }
};

}  // namespace platform
