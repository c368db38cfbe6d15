/*
 * Converts interleaved float samples between rates and scores what the conversion loses. Resample
 * evaluates a windowed sinc directly at each output position, PlayBack renders a clip through an
 * AudioMixer into one mono buffer, and SnrDb compares two such buffers sample by sample. The
 * functions share no state, but a score only means something when both buffers were rendered at
 * the same device rate.
 */
#include "websounds/ClipResampler.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"

namespace websounds {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Zero crossings of the sinc on each side: a Blackman window over 32 of them leaves a
// transition band of about 4 % of the input rate and a stop band below -70 dB.
constexpr int kZeroCrossings = 32;

// The limit at zero is given directly, because 0 / 0 would put a NaN into the sum.
double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Reaches 0 at both ends (0.42 - 0.5 + 0.08), so the sinc fades out instead of being cut off.
double Blackman(double x) {  // x in [-1, 1]
    return 0.42 + 0.5 * std::cos(kPi * x) + 0.08 * std::cos(2.0 * kPi * x);
}

}  // namespace

std::vector<float> ClipResampler::Resample(const std::vector<float>& in, int channels, int fromRate,
                                           int toRate) {
    if (channels <= 0 || fromRate <= 0 || toRate <= 0) return {};
    if (fromRate == toRate) return in;
    const int64_t frames = int64_t(in.size()) / channels;
    // Rounds up so a trailing fraction still gets a frame: 1000 frames from 48000 to 22050 Hz make
    // 459.375, hence 460.
    const int64_t outFrames = (frames * toRate + fromRate - 1) / fromRate;
    // Cut-off in cycles per input sample, placed so the transition band ends at the lower
    // of the two Nyquist frequencies.
    const double nyquist = 0.5 * std::min(1.0, double(toRate) / double(fromRate));
    const double halfWidth = kZeroCrossings / (2.0 * nyquist);  // input samples
    const double transition = 5.5 / (2.0 * halfWidth);
    // From 48000 to 24000 Hz, nyquist is 0.25, halfWidth 64 and transition about 0.043, so the
    // cut-off lands near 0.2285, roughly 10970 Hz.
    const double cutoff = std::max(nyquist * 0.5, nyquist - 0.5 * transition);
    std::vector<float> out(size_t(outFrames) * size_t(channels), 0.0f);
    std::vector<double> acc(static_cast<size_t>(channels));
    for (int64_t j = 0; j < outFrames; ++j) {
        const double t = double(j) * double(fromRate) / double(toRate);
        // Taps outside the clip are left out, which treats the clip as surrounded by silence.
        int64_t first = std::max<int64_t>(0, int64_t(std::ceil(t - halfWidth)));
        int64_t last = std::min<int64_t>(frames - 1, int64_t(std::floor(t + halfWidth)));
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int64_t i = first; i <= last; ++i) {
            const double d = double(i) - t;
            // The factor 2 * cutoff brings the weights to a sum of about 1, which keeps the level.
            const double w = 2.0 * cutoff * Sinc(2.0 * cutoff * d) * Blackman(d / halfWidth);
            const float* s = in.data() + size_t(i) * size_t(channels);
            for (int c = 0; c < channels; ++c) acc[size_t(c)] += w * s[c];
        }
        for (int c = 0; c < channels; ++c)
            out[size_t(j) * size_t(channels) + size_t(c)] = float(acc[size_t(c)]);
    }
    return out;
}

std::vector<float> ClipResampler::PlayBack(const platform::AudioClipPtr& clip, int deviceRate,
                                           int frames) {
    std::vector<float> out(size_t(std::max(0, frames)), 0.0f);
    if (!clip || frames <= 0) return out;
    platform::AudioMixer mixer(deviceRate, 1, 1, 0);
    int voice = mixer.AcquireVoice();
    mixer.Play(voice, clip, 1.0f, 1.0f, false);
    for (int done = 0; done < frames;) {
        // Full blocks up to the mixer's limit, then whatever remains.
        int n = std::min(platform::AudioMixer::kMaxBlockFrames, frames - done);
        mixer.Render(out.data() + done, n);
        done += n;
    }
    mixer.Stop(voice);
    mixer.CollectGarbage();
    return out;
}

double ClipResampler::SnrDb(const std::vector<float>& reference, const std::vector<float>& test) {
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double r = reference[i];
        const double d = r - (i < test.size() ? double(test[i]) : 0.0);
        signal += r * r;
        noise += d * d;
    }
    // Tested before the signal, so two silent buffers count as equal rather than as -200.
    if (noise <= 0.0) return 200.0;
    if (signal <= 0.0) return -200.0;
    return std::min(200.0, 10.0 * std::log10(signal / noise));
}

float ClipResampler::Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

}  // namespace websounds
