#include "audio/SoundSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/assets/Assets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace vantu {
namespace {

// Below this a voice's state is inaudible; flushing keeps denormals off the audio thread.
constexpr float kFlush = 1e-20f;

// sin for any finite float: reduction to [-pi/2, pi/2] and an odd polynomial (error below
// 5e-6, far under the 16-bit noise floor), branch-free so the voice loop vectorizes.
inline float FastSin(float x) {
    constexpr float kInvTwoPi = 0.15915494309189535f;
    constexpr float kTwoPiHi = 6.28125f;
    constexpr float kTwoPiLo = 0.0019353071795864769f;
    constexpr float kPi = 3.14159265358979f;
    constexpr float kHalfPi = 1.5707963267948966f;
    // Phases beyond this carry no meaningful fraction in single precision anyway.
    float q = std::min(std::max(x * kInvTwoPi, -1e9f), 1e9f);
    float k = float(static_cast<int32_t>(q + std::copysign(0.5f, q)));
    float r = (x - k * kTwoPiHi) - k * kTwoPiLo;
    float above = kPi - r, below = -kPi - r;
    r = r > kHalfPi ? above : r;
    r = r < -kHalfPi ? below : r;
    float r2 = r * r;
    return r * (1.0f + r2 * (-1.6666667e-1f +
                             r2 * (8.3333333e-3f + r2 * (-1.9841270e-4f + r2 * 2.7557319e-6f))));
}

}  // namespace

void SoundSynthesizer::Oscillator::Attack(float f0_, float f1, float d0_, float d1_, float a0_,
                                          float a1, float attackDuration_) {
    t = 0.0f;
    a0 = a0_;
    d0 = d0_;
    d1 = d1_;
    f0 = f0_;
    p1 = a1;
    v1 = 0.0f;
    float w = f1 * 3.1415927f * 2.0f;
    k1 = w * w;
    attackDuration = attackDuration_;
}

float SoundSynthesizer::Oscillator::Update(float dt) {
    v1 -= (v1 * d1 + p1 * k1) * dt;
    p1 += v1 * dt;
    a0 *= (1.0f - d0 * dt);
    if (std::fabs(a0) < kFlush) a0 = 0.0f;
    if (std::fabs(p1) < kFlush && std::fabs(v1) < kFlush) p1 = v1 = 0.0f;
    float phase = p1 + f0 * 6.2831855f * t;
    t += dt;
    // attackDuration 0 gives full gain from the first sample.
    float g = attackDuration < t ? 1.0f : t / attackDuration;
    return a0 * FastSin(phase) * g;
}

SoundSynthesizer::SoundSynthesizer(const SoundSynthesizer& other)
    : platform::ComponentT<SoundSynthesizer>(other),
      platform::AudioFilter(other),
      instruments(other.instruments),
      instrumentsAsset(other.instrumentsAsset),
      noteOffset(other.noteOffset),
      tonic(other.tonic),
      _toMinor(other._toMinor) {}

SoundSynthesizer::~SoundSynthesizer() {
    if (_registered && platform::AudioSystem::started())
        platform::AudioSystem::Mixer().RemoveFilter(this);
}

void SoundSynthesizer::Reflect(platform::FieldVisitor& v) {
    v("instruments", instruments);
    v("instrumentsAsset", instrumentsAsset);
    v("noteOffset", noteOffset);
    v("tonic", tonic);
    v("toMinor", _toMinor);
}

bool SoundSynthesizer::LoadInstruments(const nlohmann::json& j, std::vector<Instrument>& out,
                                       std::string* error) {
    try {
        const nlohmann::json& list = j.is_object() ? j.at("instruments") : j;
        std::vector<Instrument> parsed = list.get<std::vector<Instrument>>();
        out = std::move(parsed);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

void SoundSynthesizer::Start() {
    _started = true;
    _volume = 1.0f;
    _volumeView = 1.0f;
    _volumeDecay = 0.0f;
    int rate = platform::AudioSystem::SampleRate();
    _deltaTime = 1.0f / float(rate > 0 ? rate : 48000);
    for (Oscillator& o : _oscillators) o = Oscillator{};
    if (instruments.empty() && !instrumentsAsset.empty()) {
        if (auto j = platform::Assets::LoadJson(instrumentsAsset)) {
            std::string error;
            if (!LoadInstruments(*j, instruments, &error))
                platform::Log::Error("SoundSynthesizer: bad instruments in " + instrumentsAsset +
                                     ": " + error);
        }
    }
}

void SoundSynthesizer::OnEnable() {
    if (!_started) Start();
    if (!_registered) {
        platform::AudioSystem::Mixer().AddFilter(this);
        _registered = true;
    }
}

void SoundSynthesizer::OnDisable() {
    if (_registered && platform::AudioSystem::started())
        platform::AudioSystem::Mixer().RemoveFilter(this);
    _registered = false;
}

void SoundSynthesizer::OnDestroy() { OnDisable(); }

void SoundSynthesizer::Send(const Command& c) {
    if (!_queue.Push(c)) {
        // Only when the audio thread is far behind; a lost note is better than a stall.
        if (!_queueFullLogged) platform::Log::Warning("SoundSynthesizer: note queue full");
        _queueFullLogged = true;
    }
    // With no audio thread calling us, the main thread is the only consumer.
    if (!_registered) Drain();
}

void SoundSynthesizer::Play(int noteNumber, InstrumentType instrument, float amp) {
    Play(noteNumber, static_cast<int>(instrument), amp);
}

int SoundSynthesizer::ColourNote(int noteNumber) const {
    if (!_toMinor) return noteNumber;
    int degree = noteNumber - tonic;
    if (degree <= 0) degree = ((degree % 12) + 12) % 12;
    return degree == 4 || degree == 11 ? noteNumber - 1 : noteNumber;
}

void SoundSynthesizer::Play(int noteNumber, int instrumentIndex, float amp) {
    if (!_started) return;  // voices do not exist yet
    int note = ColourNote(noteNumber);
    float frequency = std::pow(2.0f, float(note + noteOffset - 69) / 12.0f) * 440.0f;
    PlayInternal(frequency, instrumentIndex, amp);
}

void SoundSynthesizer::PlayInternal(float frequency, int instrumentIndex, float amp) {
    if (!_started) return;
    if (instrumentIndex < 0 || instrumentIndex >= int(instruments.size())) {
        platform::Log::Error("SoundSynthesizer: no instrument " + std::to_string(instrumentIndex));
        return;
    }
    const Instrument& i = instruments[size_t(instrumentIndex)];
    Play(frequency, i.modFreqMultiplier * frequency, i.attn, i.modAttn, amp, i.modAmp,
         i.attackDuration);
}

void SoundSynthesizer::Play(float f0, float f1, float d0, float d1, float a0, float a1,
                            float attackDuration) {
    if (!_started) return;  // voices do not exist yet
    _oncePlayed = true;
    if (_nextOscillatorIndex >= kOscillatorCount) _nextOscillatorIndex = 0;
    Command c;
    c.type = CommandType::Start;
    c.index = _nextOscillatorIndex;
    c.voice.Attack(f0, f1, d0, d1, a0, a1, attackDuration);
    _nextOscillatorIndex = c.index + 1;
    _volumeView = 1.0f;
    Send(c);
}

int SoundSynthesizer::RegisterInstrument(float modFreqMultiplier, float attn, float modAttn,
                                         float modAmp, float attackDuration) {
    int index = int(instruments.size());
    instruments.push_back({"", modFreqMultiplier, attn, modAttn, modAmp, attackDuration});
    return index;
}

void SoundSynthesizer::SetTonality(int tonic_, bool toMinor) {
    tonic = tonic_;
    _toMinor = toMinor;
}

void SoundSynthesizer::StopAll() {
    Command c;
    c.type = CommandType::StopAll;
    Send(c);
}

void SoundSynthesizer::SetVolume(float volume) {
    Command c;
    c.type = CommandType::SetVolume;
    c.volume = volume;
    _volumeView = volume;
    Send(c);
}

float SoundSynthesizer::GetFrequency(int noteNumber) {
    return 440.0f * std::pow(2.0f, float(noteNumber - 69) / 12.0f);
}

void SoundSynthesizer::Drain() {
    Command c;
    while (_queue.Pop(c)) {
        switch (c.type) {
            case CommandType::Start:
                _oscillators[c.index] = c.voice;
                _volume = 1.0f;
                _volumeDecay = 0.0f;
                _audioOncePlayed = true;
                break;
            case CommandType::StopAll:
                _volumeDecay = 4.0f;
                break;
            case CommandType::SetVolume:
                _volume = c.volume;
                break;
        }
    }
}

float SoundSynthesizer::UpdateOsccilators() {
    float sum = 0.0f;
    for (Oscillator& o : _oscillators) sum += o.Update(_deltaTime);
    float s = sum * _volume;
    _volume *= (1.0f - _deltaTime * _volumeDecay);
    return s;
}

// The same steps as Oscillator::Update for all voices at once, laid out by field so the
// compiler can run several voices per instruction.
void SoundSynthesizer::RenderBlock(float* data, int frames, int channels) {
    constexpr int N = kOscillatorCount;
    const float dt = _deltaTime;
    // Per-voice constants of the block, evaluated exactly as the per-sample steps do.
    alignas(32) float t[N], a0[N], keep[N], d1[N], w0[N], p1[N], v1[N], k1[N], invAttack[N];
    for (int i = 0; i < N; ++i) {
        const Oscillator& o = _oscillators[i];
        t[i] = o.t, a0[i] = o.a0, keep[i] = 1.0f - o.d0 * dt, d1[i] = o.d1;
        w0[i] = o.f0 * 6.2831855f;
        p1[i] = o.p1, v1[i] = o.v1, k1[i] = o.k1;
        invAttack[i] = o.attackDuration > 0.0f ? 1.0f / o.attackDuration
                                               : std::numeric_limits<float>::infinity();
    }
    for (int f = 0; f < frames; ++f) {
        alignas(32) float out[N];
        for (int i = 0; i < N; ++i) {
            float v = v1[i] - (v1[i] * d1[i] + p1[i] * k1[i]) * dt;
            float p = p1[i] + v * dt;
            float a = a0[i] * keep[i];
            a = std::fabs(a) < kFlush ? 0.0f : a;
            bool still = std::max(std::fabs(p), std::fabs(v)) < kFlush;
            p = still ? 0.0f : p;
            v = still ? 0.0f : v;
            float phase = p + w0[i] * t[i];
            float tn = t[i] + dt;
            float g = std::min(tn * invAttack[i], 1.0f);
            out[i] = a * FastSin(phase) * g;
            v1[i] = v, p1[i] = p, a0[i] = a, t[i] = tn;
        }
        float sum = 0.0f;
        for (int i = 0; i < N; ++i) sum += out[i];
        float s = sum * _volume;
        _volume *= (1.0f - dt * _volumeDecay);
        float* o = data + size_t(f) * size_t(channels);
        for (int ch = 0; ch < channels; ++ch) o[ch] = s;
    }
    for (int i = 0; i < N; ++i) {
        Oscillator& o = _oscillators[i];
        o.t = t[i], o.a0 = a0[i], o.p1 = p1[i], o.v1 = v1[i];
    }
}

void SoundSynthesizer::OnAudioFilterRead(float* data, int length, int channels) {
    Drain();
    if (!_audioOncePlayed || channels <= 0) return;
    RenderBlock(data, length / channels, channels);
    _volumeView.store(_volume, std::memory_order_relaxed);
}

void to_json(nlohmann::json& j, const SoundSynthesizer::Instrument& i) {
    j = {{"name", i.name},     {"modFreqMultiplier", i.modFreqMultiplier},
         {"attn", i.attn},     {"modAttn", i.modAttn},
         {"modAmp", i.modAmp}, {"attackDuration", i.attackDuration}};
}

void from_json(const nlohmann::json& j, SoundSynthesizer::Instrument& i) {
    i.name = j.value("name", std::string());
    i.modFreqMultiplier = j.value("modFreqMultiplier", 1.0f);
    i.attn = j.value("attn", 1.0f);
    i.modAttn = j.value("modAttn", 0.0f);
    i.modAmp = j.value("modAmp", 0.0f);
    i.attackDuration = j.value("attackDuration", 0.0f);
}

}  // namespace vantu
