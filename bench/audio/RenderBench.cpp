// One second of 48 kHz stereo output with all 16 synthesizer voices sounding and 8 mixer
// voices playing resampled clips. Prints audio time / CPU time; the audio thread needs at
// least 200x real time on one core so it never starves. The synthesizer and the mixer voices
// are also timed alone, to show where the time goes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/SoundSynthesizer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"

namespace {

constexpr int kBlock = 512;
constexpr int kSeconds = 20;

// Best of five runs, in CPU seconds per second of output.
template <typename Setup>
double Measure(platform::AudioMixer& mixer, Setup setup) {
    std::vector<float> out(size_t(kBlock * mixer.channels()));
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        setup();
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < mixer.sampleRate() * kSeconds; f += kBlock)
            mixer.Render(out.data(), kBlock);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / kSeconds);
    }
    return best;
}

void Report(const char* what, double cpu) {
    std::printf("%-28s %7.3f ms CPU per second of output, %5.0fx real time\n", what, cpu * 1000.0,
                1.0 / cpu);
}

}  // namespace

int main() {
    platform::AudioSystem::Options o;
    o.headless = true;
    platform::AudioSystem::Start(o);
    platform::AudioMixer& mixer = platform::AudioSystem::Mixer();
    platform::Scene scene;
    auto* synth = scene.CreateObject("Synth")->AddComponent<vantu::SoundSynthesizer>();
    int inst = synth->RegisterInstrument(2.0f, 0.5f, 1.0f, 1.5f, 0.005f);
    auto notes = [&] {
        for (int n = 0; n < 16; ++n) synth->Play(48 + n * 2, inst, 0.05f);
    };

    std::vector<float> tone(48000 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * std::sin(0.05f * float(i));
    auto clip = std::make_shared<platform::AudioClip>("tone", tone, 1, 44100);
    int voices[8];
    for (int& v : voices) v = mixer.AcquireVoice();
    auto play = [&] {
        for (int v = 0; v < 8; ++v)
            mixer.Play(voices[v], clip, 0.3f, 0.75f + 0.1f * float(v), true);
    };
    auto stop = [&] {
        for (int v : voices) mixer.Stop(v);
    };

    double synthOnly = Measure(mixer, notes);
    synth->SetEnabled(false);
    double voicesOnly = Measure(mixer, play);
    synth->SetEnabled(true);
    double both = Measure(mixer, [&] {
        notes();
        play();
    });
    stop();

    Report("16 synthesizer voices", synthOnly);
    Report("8 mixer voices with pitch", voicesOnly);
    Report("both (goal 200x)", both);
    std::printf("audio render: %.0fx real time, %s the 200x goal\n", 1.0 / both,
                1.0 / both >= 200.0 ? "meets" : "misses");
    scene.Clear();
    platform::AudioSystem::Shutdown();
    return 0;
}
