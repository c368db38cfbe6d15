#pragma once
// Decoded sound: interleaved float samples at the file's own rate. Immutable once made, so
// the audio thread can read it while the main thread holds it.
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip {
public:
    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);

    const std::string& name() const { return _name; }
    const float* data() const { return _samples.data(); }
    const std::vector<float>& samples() const { return _samples; }
    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int frames() const { return _frames; }
    // Seconds.
    float length() const {
        return _sampleRate > 0 ? static_cast<float>(_frames) / _sampleRate : 0.0f;
    }

private:
    std::string _name;
    std::vector<float> _samples;
    int _channels;
    int _sampleRate;
    int _frames;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace platform
