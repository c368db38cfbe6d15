#pragma once
// Procedural tones for the merge, collision, trap and goal cues: 16 phase-modulation
// voices (a sine carrier whose phase is pushed by a damped spring), mixed to mono and
// written into the audio output on the audio thread. Note starts travel to the audio
// thread whole, through a lock-free queue drained at the start of each block.
#include <atomic>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/audio/AudioFilter.h"
#include "platform/audio/SpscQueue.h"
#include "platform/core/Component.h"

namespace vantu {

class SoundSynthesizer : public platform::ComponentT<SoundSynthesizer>,
                         public platform::AudioFilter {
public:
    static constexpr const char* kTypeName = "SoundSynthesizer";
    static constexpr int kOscillatorCount = 16;

    enum class InstrumentType : int32_t {
        Base = 0,
        Merge = 1,
        Collide = 2,
        Trap = 3,
        GoalLine = 4,
        GoalBlock = 5,
        Clear = 6,
        BaseSub = 7,
        Merge2 = 8,
        Merge3 = 9,
        Collide2 = 10,
        Clear2 = 11,
    };

    struct Instrument {
        std::string name;
        float modFreqMultiplier = 1.0f;
        float attn = 1.0f;
        float modAttn = 0.0f;
        float modAmp = 0.0f;
        float attackDuration = 0.0f;
    };

    struct Oscillator {
        float t = 0.0f;
        float a0 = 0.0f;
        float d0 = 0.0f;
        float d1 = 0.0f;
        float f0 = 0.0f;
        float p1 = 0.0f;
        float v1 = 0.0f;
        float k1 = 0.0f;
        float attackDuration = 0.0f;

        void Attack(float f0, float f1, float d0, float d1, float a0, float a1,
                    float attackDuration);
        float Update(float deltaTime);
    };

    SoundSynthesizer() = default;
    SoundSynthesizer(const SoundSynthesizer& other);
    ~SoundSynthesizer() override;

    // Tuning, from the asset.
    std::vector<Instrument> instruments;
    // Read when `instruments` is empty at start.
    std::string instrumentsAsset = "Audio/SynthInstruments";
    int noteOffset = 0;
    int tonic = 60;

    void Reflect(platform::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Play(int noteNumber, InstrumentType instrument, float amp);
    void Play(int noteNumber, int instrumentIndex, float amp);
    void PlayInternal(float frequency, int instrumentIndex, float amp);
    void Play(float f0, float f1, float d0, float d1, float a0, float a1, float attackDuration);
    int RegisterInstrument(float modFreqMultiplier, float attn, float modAttn, float modAmp,
                           float attackDuration);
    void SetTonality(int tonic, bool toMinor);
    void SetNoteOffset(int value) { noteOffset = value; }
    void StopAll();
    static float GetFrequency(int noteNumber);
    // The note actually played for noteNumber under the current tonality.
    int ColourNote(int noteNumber) const;

    bool IsMinor() const { return _toMinor; }
    float Volume() const { return _volumeView.load(std::memory_order_relaxed); }
    void SetVolume(float volume);

    // Audio thread.
    void OnAudioFilterRead(float* data, int length, int channels) override;
    // Takes the notes and keeps the master fade exact; the voices hold where they are, as
    // only their sound would show how far they got.
    void OnAudioFilterUnheard(float* data, int length, int channels) override;

    // One output sample computed voice by voice, the reference for the block renderer of
    // the callback; only while no audio thread runs this synthesizer.
    float UpdateOsccilators();

    // Inspection (tests, debug menu); the voices only while no audio thread runs.
    bool started() const { return _started; }
    bool oncePlayed() const { return _oncePlayed; }
    int nextOscillatorIndex() const { return _nextOscillatorIndex; }
    float deltaTime() const { return _deltaTime; }
    const Oscillator& oscillator(int index) const { return _oscillators[index]; }

    static bool LoadInstruments(const nlohmann::json& j, std::vector<Instrument>& out,
                                std::string* error);

private:
    enum class CommandType : uint8_t { Start, StopAll, SetVolume };
    struct Command {
        CommandType type = CommandType::Start;
        int index = 0;
        float volume = 1.0f;
        Oscillator voice;
    };

    void Start();
    void Send(const Command& c);
    void Drain();
    void RenderBlock(float* data, int frames, int channels);

    bool _started = false;
    bool _registered = false;
    bool _toMinor = false;
    // Main-thread view.
    bool _oncePlayed = false;
    int _nextOscillatorIndex = 0;
    std::atomic<float> _volumeView{1.0f};
    bool _queueFullLogged = false;
    // Audio-thread state.
    float _deltaTime = 1.0f / 48000.0f;
    Oscillator _oscillators[kOscillatorCount];
    float _volume = 1.0f;
    float _volumeDecay = 0.0f;
    bool _audioOncePlayed = false;
    platform::SpscQueue<Command, 256> _queue;
};

void to_json(nlohmann::json& j, const SoundSynthesizer::Instrument& i);
void from_json(const nlohmann::json& j, SoundSynthesizer::Instrument& i);

}  // namespace vantu
