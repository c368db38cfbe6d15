// Writes every sound the game plays as 16-bit mono WAV files below <out>/Sounds.
// Everything is synthesized from code: pitched pops, noise-based glass and splash, a goal
// chime, a fanfare and a music loop. Each file has faded edges and peaks below -1 dBFS.
//   soundgen <asset folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/WavCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr double kTwoPi = 6.283185307179586;

using Buffer = std::vector<float>;

// Deterministic noise so every build writes the same files.
struct Noise {
    uint64_t state;
    explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Next() {  // uniform in [-1, 1)
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) / double(1ull << 52) - 1.0;
    }
    double Range(double a, double b) { return a + (b - a) * (Next() * 0.5 + 0.5); }
};

Buffer Silence(double seconds) { return Buffer(size_t(seconds * kRate), 0.0f); }

double Semitones(double s) { return std::pow(2.0, s / 12.0); }
double NoteHz(double midi) { return 440.0 * Semitones(midi - 69.0); }

// Gain of the closing fade of a sound n samples long, at sample i: a raised cosine over the
// last `release` samples, so a note cut to length ends without a click.
double Release(size_t i, size_t n, size_t release) {
    release = std::min(release, n / 2);
    if (release == 0 || i + release < n) return 1.0;
    double x = double(n - i) / double(release);  // 1 .. 0 over the fade
    return 0.5 - 0.5 * std::cos(3.141592653589793 * x);
}

// A 24 dB/octave low-pass (two Butterworth biquads): keeps hiss and shrill partials out of
// noisy sounds.
void LowPass(Buffer& b, double cutoff) {
    double w = kTwoPi * cutoff / kRate, alpha = std::sin(w) / (2.0 * 0.70710678), c = std::cos(w);
    double a0 = 1.0 + alpha;
    double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, a1 = -2.0 * c / a0,
           a2 = (1.0 - alpha) / a0;
    for (int stage = 0; stage < 2; ++stage) {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (float& s : b) {
            double y = b0 * s + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = s, y2 = y1, y1 = y;
            s = float(y);
        }
    }
}

// A sine tone with a pitch glide from f0*glide down (or up) to f0, attack and decay.
void AddTone(Buffer& b, double start, double f0, double amp, double attack, double decay,
             double glide = 1.0, double glideTime = 0.01, double harmonic2 = 0.0,
             double duration = -1.0) {
    size_t s0 = size_t(start * kRate);
    size_t n = duration > 0 ? size_t(duration * kRate) : size_t(decay * 8.0 * kRate);
    double phase = 0.0;
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        double t = double(i) / kRate;
        double f = f0 * (1.0 + (glide - 1.0) * std::exp(-t / glideTime));
        phase += kTwoPi * f / kRate;
        double env = (t < attack ? t / attack : 1.0) *
                     std::exp(-(t - std::min(t, attack)) / decay) * Release(i, n, kRate / 125);
        double v = std::sin(phase) + harmonic2 * std::sin(2.0 * phase);
        b[s0 + i] += float(amp * env * v);
    }
}

// A brass-like note: a band-limited sawtooth (harmonics falling off) with vibrato.
void AddBrass(Buffer& b, double start, double f0, double amp, double length) {
    size_t s0 = size_t(start * kRate);
    size_t n = size_t((length + 0.4) * kRate);
    double phase = 0.0;
    int harmonics = std::max(1, int(9000.0 / f0));
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        double t = double(i) / kRate;
        double vib = 1.0 + 0.004 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.3);
        phase += kTwoPi * f0 * vib / kRate;
        double env = t < 0.02     ? t / 0.02
                     : t < length ? 1.0 - 0.25 * (t - 0.02) / (length - 0.02)
                                  : 0.75 * std::exp(-(t - length) / 0.06);
        env *= Release(i, n, kRate / 50);
        // Brighter at the start of the note, like a player's attack.
        double bright = 0.55 + 0.45 * std::exp(-t / 0.15);
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h) v += std::pow(bright, h - 1) * std::sin(h * phase) / h;
        b[s0 + i] += float(amp * env * v);
    }
}

// Noise through a resonant band-pass whose centre glides from fStart to fEnd.
void AddNoiseBurst(Buffer& b, Noise& rng, double start, double length, double amp, double fStart,
                   double fEnd, double q, double attack, double decay) {
    size_t s0 = size_t(start * kRate);
    size_t n = size_t(length * kRate);
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        double t = double(i) / kRate;
        double fc = fEnd + (fStart - fEnd) * std::exp(-t / (length * 0.35));
        double f = 2.0 * std::sin(3.141592653589793 * std::min(fc, kRate / 6.0) / kRate);
        double x = rng.Next();
        double high = x - low - band / q;
        band += f * high;
        low += f * band;
        double env =
            (t < attack ? t / attack : 1.0) * std::exp(-t / decay) * Release(i, n, kRate / 50);
        b[s0 + i] += float(amp * env * band);
    }
}

// Tiny inharmonic pings: the shards of breaking glass.
void AddShards(Buffer& b, Noise& rng, double start, double spread, int count, double amp,
               double fLow, double fHigh) {
    for (int k = 0; k < count; ++k) {
        double at = start + spread * std::pow(rng.Range(0.0, 1.0), 1.7);
        double f = rng.Range(fLow, fHigh);
        double a = amp * rng.Range(0.3, 1.0) * std::exp(-(at - start) / (spread * 0.6));
        AddTone(b, at, f, a, 0.0008, rng.Range(0.015, 0.05), 1.0, 0.01,
                f * 2.0 < 14000.0 ? 0.3 : 0.0);
        double decay = rng.Range(0.01, 0.03);
        // An upper partial only where the ear still hears it as ring rather than hiss.
        if (f * 2.31 < 14000.0) AddTone(b, at, f * 2.31, a * 0.4, 0.0005, decay);
    }
}

// A simple one-pole high-pass, to keep glass and splash free of rumble.
void HighPass(Buffer& b, double cutoff) {
    double rc = 1.0 / (kTwoPi * cutoff), dt = 1.0 / kRate, alpha = rc / (rc + dt);
    double prevIn = 0.0, prevOut = 0.0;
    for (float& s : b) {
        double out = alpha * (prevOut + s - prevIn);
        prevIn = s;
        prevOut = out;
        s = float(out);
    }
}

// Scales to the given peak (dBFS) and fades both edges so nothing clicks.
void Finish(Buffer& b, double peakDb, double fadeIn = 0.003, double fadeOut = 0.02) {
    float peak = 0.0f;
    for (float s : b) peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f) {
        float g = float(std::pow(10.0, peakDb / 20.0) / peak);
        for (float& s : b) s *= g;
    }
    size_t in = std::min(b.size(), size_t(fadeIn * kRate));
    size_t out = std::min(b.size(), size_t(fadeOut * kRate));
    for (size_t i = 0; i < in; ++i) b[i] *= float(i) / float(in);
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= float(i) / float(out);
}

Buffer Pop(double f0, double decay) {
    Buffer b = Silence(0.3);
    AddTone(b, 0.0, f0, 1.0, 0.0015, decay, 1.6, 0.012, 0.15);
    AddTone(b, 0.0, f0 * 2.02, 0.12, 0.001, decay * 0.4);
    Finish(b, -3.0);
    return b;
}

Buffer Splash() {
    Noise rng(7);
    Buffer b = Silence(0.7);
    AddNoiseBurst(b, rng, 0.0, 0.6, 1.0, 3200.0, 700.0, 1.6, 0.008, 0.16);
    AddNoiseBurst(b, rng, 0.04, 0.5, 0.6, 1800.0, 400.0, 2.5, 0.02, 0.2);
    for (int k = 0; k < 7; ++k) {
        // Bubbles: short sines that rise as they burst.
        double at = 0.05 + rng.Range(0.0, 0.4);
        AddTone(b, at, rng.Range(500.0, 1100.0), 0.12, 0.002, 0.02, 0.6, 0.015);
    }
    HighPass(b, 120.0);
    // Water is dull; white noise's top octaves only hiss.
    LowPass(b, 7000.0);
    Finish(b, -6.0, 0.004, 0.08);
    return b;
}

Buffer MenuPopup() {
    Buffer b = Silence(0.3);
    AddTone(b, 0.0, 587.33, 0.7, 0.003, 0.05, 0.75, 0.02, 0.25);
    AddTone(b, 0.06, 880.0, 0.8, 0.003, 0.07, 0.8, 0.015, 0.2);
    Finish(b, -4.0);
    return b;
}

Buffer CarGoal() {
    Buffer b = Silence(1.3);
    const double notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
    for (int i = 0; i < 4; ++i) {
        double at = 0.07 * i;
        double f = NoteHz(notes[i]);
        AddTone(b, at, f, 0.5, 0.002, 0.35, 1.0, 0.01, 0.1);
        AddTone(b, at, f * 2.76, 0.12, 0.001, 0.12);  // bell partial
        AddTone(b, at, f * 1.003, 0.25, 0.004, 0.5);  // slow beat, a shimmer
    }
    Finish(b, -3.0, 0.003, 0.1);
    return b;
}

Buffer GlassSoft() {
    Noise rng(11);
    Buffer b = Silence(0.8);
    AddNoiseBurst(b, rng, 0.0, 0.25, 0.5, 7000.0, 3500.0, 1.2, 0.001, 0.04);
    AddShards(b, rng, 0.005, 0.35, 28, 0.35, 2500.0, 7500.0);
    HighPass(b, 900.0);
    LowPass(b, 14000.0);
    Finish(b, -6.0, 0.002, 0.1);
    return b;
}

Buffer GlassExplosion() {
    Noise rng(13);
    Buffer b = Silence(1.3);
    AddNoiseBurst(b, rng, 0.0, 0.4, 1.0, 1500.0, 250.0, 0.9, 0.002, 0.08);
    AddNoiseBurst(b, rng, 0.0, 0.6, 0.7, 8000.0, 3000.0, 1.0, 0.001, 0.09);
    AddShards(b, rng, 0.01, 0.7, 70, 0.45, 2000.0, 9000.0);
    HighPass(b, 60.0);
    LowPass(b, 14000.0);
    Finish(b, -1.5, 0.002, 0.15);
    return b;
}

Buffer LevelComplete() {
    Buffer b = Silence(2.0);
    // G4 C5 E5 then a held C major chord over C6.
    AddBrass(b, 0.00, NoteHz(67), 0.5, 0.11);
    AddBrass(b, 0.13, NoteHz(72), 0.5, 0.11);
    AddBrass(b, 0.26, NoteHz(76), 0.5, 0.11);
    for (double n : {72.0, 76.0, 79.0, 84.0}) AddBrass(b, 0.40, NoteHz(n), 0.3, 1.0);
    AddTone(b, 0.40, NoteHz(96), 0.08, 0.005, 0.3);  // sparkle on the final chord
    Finish(b, -3.0, 0.003, 0.25);
    return b;
}

// A sustained pad voice: a sine, faded in and out with raised-cosine
// ramps of `fade` seconds. Its phase is zero at sample `zero`, so a voice that crosses the
// loop point can be lined up with it.
void AddPad(Buffer& b, double start, double length, double f0, double amp, double fade,
            double zero, double phase0) {
    long s0 = long(std::lround(start * kRate));
    long n = long(std::lround(length * kRate)), nf = long(fade * kRate);
    for (long i = 0; i < n; ++i) {
        long p = s0 + i;
        if (p < 0 || p >= long(b.size())) continue;
        double env = 1.0;
        if (i < nf) env = 0.5 - 0.5 * std::cos(3.141592653589793 * double(i) / double(nf));
        if (n - i < nf) env = 0.5 - 0.5 * std::cos(3.141592653589793 * double(n - i) / double(nf));
        double ph = kTwoPi * f0 * (double(p) - zero) / kRate + phase0;
        b[size_t(p)] += float(amp * env * std::sin(ph));
    }
}

// Music loop: 8 bars of C - Am - F - G at 112 bpm over a sustained pad. It is rendered
// circularly (whatever rings past the end is folded onto the start), so it is exactly
// periodic. The loop point sits in a breath at the end of the last bar where only the pad
// sounds, its voices lined up to cross zero there: the clip starts from silence, and the
// seam matches in level and waveform.
Buffer MusicLoop() {
    const double beat = 60.0 / 112.0;
    const int bars = 8;
    const size_t loop = size_t(bars * 4 * beat * kRate);
    // The first downbeat comes a quarter beat in; the loop point is a quarter beat before the
    // end of the music.
    const double lead = beat * 0.25;
    Buffer b(loop + size_t(2 * kRate), 0.0f);
    const double roots[] = {48, 45, 41, 43, 48, 45, 41, 43};
    const int chord[4][3] = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7}, {0, 4, 7}};
    const double padFade = 0.1;
    Noise rng(5);
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = lead + bar * 4 * beat;
        const double root = roots[bar];
        const int* c = chord[bar % 4];
        const bool last = bar == bars - 1;
        // Bass on every beat, an off-beat pluck an octave up; the last half beat rests.
        for (int q = 0; q < 4; ++q) {
            const bool breath = last && q == 3;
            AddTone(b, t0 + q * beat, NoteHz(root - 12), 0.35, 0.004, 0.22, 1.0, 0.01, 0.3,
                    beat * (breath ? 0.45 : 0.95));
            if (!breath)
                AddTone(b, t0 + (q + 0.5) * beat, NoteHz(root), 0.12, 0.003, 0.1, 1.0, 0.01, 0.2,
                        beat * 0.45);
        }
        // The pad holds the chord for the whole bar, under the plucks, and cross-fades into
        // the next one. At the loop point the last bar's voices all cross zero, two rising and
        // the highest falling: the clip starts from silence, the pad is mirrored about the
        // seam (so its level matches on both sides) and it rises slowly out of it.
        for (int k = 0; k < 3; ++k)
            AddPad(b, t0 - padFade * 0.5, 4 * beat + padFade, NoteHz(root + c[k]), 0.05,
                   padFade, double(loop), last && k == 2 ? 3.141592653589793 : 0.0);
        // Arpeggio of eighths with a little variation from bar to bar.
        for (int e = 0; e < 8; ++e) {
            int k = (e + bar) % 3;
            double note = root + 24 + c[k] + (e == 7 ? 12 : 0);
            if (rng.Range(0.0, 1.0) < 0.2) continue;
            if (last && e == 7) continue;
            AddTone(b, t0 + e * beat * 0.5, NoteHz(note), 0.1, 0.002, 0.09, 1.0, 0.01, 0.1,
                    beat * 0.48);
        }
    }
    for (size_t i = loop; i < b.size(); ++i) b[i % loop] += b[i];
    b.resize(loop);
    Finish(b, -4.0, 0.0, 0.0);
    return b;
}

bool Write(const fs::path& root, const std::string& name, const Buffer& b, int& failures) {
    fs::path file = root / (name + ".wav");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (!platform::WavCodec::WriteFile16(file, b, 1, kRate, &error)) {
        std::fprintf(stderr, "soundgen: %s\n", error.c_str());
        ++failures;
        return false;
    }
    return true;
}

std::string Suffix(int steps) {
    if (steps == 0) return "";
    return steps > 0 ? "_p" + std::to_string(steps) : "_m" + std::to_string(-steps);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <asset folder>\n");
        return 2;
    }
    fs::path root = fs::path(argv[1]) / "Sounds";
    int failures = 0, written = 0;
    // Merge pops: a whole tone per step, so each number up the chain sounds a step higher.
    for (int s = -5; s <= 4; ++s)
        written += Write(root, "ForNative/Pop (6)" + Suffix(s),
                         Pop(659.26 * Semitones(2.0 * s), 0.05), failures);
    // Collision pops: a semitone per step, shorter and lower.
    for (int s = -10; s <= 10; ++s)
        written += Write(root, "ForNative/Pop (4)" + Suffix(s), Pop(523.25 * Semitones(s), 0.03),
                         failures);
    written += Write(root, "ForNative/footstep_water_splash_med_wading_07", Splash(), failures);
    written += Write(root, "ForNative/ui_menu_popup_03", MenuPopup(), failures);
    written += Write(root, "ForNative/car_goal", CarGoal(), failures);
    written += Write(root, "ForNative/Glass_broken_soft_6", GlassSoft(), failures);
    written += Write(root, "ForNative/Glass_explosion_1", GlassExplosion(), failures);
    written += Write(root, "level_complete", LevelComplete(), failures);
    written += Write(root, "Bgm/bgm_main", MusicLoop(), failures);
    std::printf("soundgen: %d files in %s\n", written, root.string().c_str());
    return failures == 0 ? 0 : 1;
}
