#pragma once
// Helpers shared by the audio tests: synthetic clips, WAV fixtures in a temp folder, and
// measurements on rendered samples.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavCodec.h"

namespace audiotest {

inline platform::AudioClipPtr Constant(float value, int frames, int rate = 48000, int ch = 1) {
    return std::make_shared<platform::AudioClip>(
        "const", std::vector<float>(size_t(frames * ch), value), ch, rate);
}

inline platform::AudioClipPtr Ramp(int frames, int rate = 48000) {
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) s[size_t(i)] = float(i) / float(frames);
    return std::make_shared<platform::AudioClip>("ramp", std::move(s), 1, rate);
}

inline std::vector<float> Sine(double hz, double seconds, int rate = 48000, float amp = 0.5f) {
    std::vector<float> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * float(std::sin(6.283185307 * hz * double(i) / rate));
    return s;
}

// Frequency from the upward zero crossings in [begin, end) of channel `channel`.
inline double ZeroCrossingHz(const std::vector<float>& s, size_t begin, size_t end, int rate,
                             int channels = 1, int channel = 0) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        float a = s[(i - 1) * size_t(channels) + size_t(channel)];
        float b = s[i * size_t(channels) + size_t(channel)];
        if (a < 0.0f && b >= 0.0f) {
            double x = double(i - 1) + double(-a) / double(b - a);
            if (first < 0.0) first = x;
            last = x;
            ++count;
        }
    }
    return count < 2 ? 0.0 : double(count - 1) * rate / (last - first);
}

inline float Peak(const std::vector<float>& s, size_t begin = 0, size_t end = size_t(-1)) {
    float p = 0.0f;
    for (size_t i = begin; i < std::min(end, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// The loudest amplitude of a sine at `hz` in any Hann window of 512 samples (hop 128), in
// dBFS: a click or a hard cut spreads over the whole spectrum, so it shows at high bands
// where a clean tone has nothing.
inline double WorstBandLevelDb(const std::vector<float>& s, double hz, int rate = 48000) {
    const size_t n = 512;
    const double w = 6.283185307179586 * hz / rate, c = 2.0 * std::cos(w);
    double worst = 1e-12;
    for (size_t b = 0; b + n <= s.size(); b += 128) {
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < n; ++i) {
            double hann = 0.5 - 0.5 * std::cos(6.283185307179586 * double(i) / double(n));
            double s0 = double(s[b + i]) * hann + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double mag = std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / (double(n) / 4.0);
        worst = std::max(worst, mag);
    }
    return 20.0 * std::log10(worst);
}

// A fresh folder below the system temp folder, removed at destruction.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& tag) {
        path = std::filesystem::temp_directory_path() /
               ("tumblix-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void WriteWav(const std::string& relative, const std::vector<float>& samples,
                  int rate = 48000) {
        std::filesystem::path f = path / (relative + ".wav");
        std::filesystem::create_directories(f.parent_path());
        platform::WavCodec::WriteFile16(f, samples, 1, rate);
    }
};

}  // namespace audiotest
