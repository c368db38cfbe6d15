// One second of 48 kHz stereo output with all 16 synthesizer voices sounding and 8 mixer
// voices playing resampled clips. Prints audio time / CPU time; the audio thread needs at
// least 200x real time on one core so it never starves.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/SoundSynthesizer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"

int main() {
    platform::AudioSystem::Options o;
    o.headless = true;
    platform::AudioSystem::Start(o);
    platform::AudioMixer& mixer = platform::AudioSystem::Mixer();
    platform::Scene scene;
    auto* synth = scene.CreateObject("Synth")->AddComponent<vantu::SoundSynthesizer>();
    int inst = synth->RegisterInstrument(2.0f, 0.5f, 1.0f, 1.5f, 0.005f);

    std::vector<float> tone(48000 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.1f * std::sin(0.05f * float(i));
    auto clip = std::make_shared<platform::AudioClip>("tone", tone, 1, 44100);
    for (int v = 0; v < 8; ++v)
        mixer.Play(mixer.AcquireVoice(), clip, 0.3f, 0.75f + 0.1f * float(v), true);

    const int rate = mixer.sampleRate(), block = 512, seconds = 20;
    std::vector<float> out(size_t(block * mixer.channels()));
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        for (int n = 0; n < 16; ++n) synth->Play(48 + n * 2, inst, 0.05f);
        auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < rate * seconds; f += block) mixer.Render(out.data(), block);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / seconds);
    }
    std::printf("audio render: %.3f ms CPU per second of output, %.0fx real time (goal 200x)\n",
                best * 1000.0, 1.0 / best);
    scene.Clear();
    platform::AudioSystem::Shutdown();
    return 0;
}
