#include "audio/SoundSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/assets/Assets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/FieldJson.h"
#include "platform/core/Log.h"

namespace vantu {
namespace {

// Below this a voice's state is inaudible; flushing keeps denormals off the audio thread.
constexpr float kFlush = 1e-20f;

// Four voices side by side; GCC and clang both map these onto the target's vector unit.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline int32_t ToInt(float x) { return static_cast<int32_t>(x); }
inline Int4 ToInt(Float4 x) { return __builtin_convertvector(x, Int4); }
inline float ToFloat(int32_t x) { return float(x); }
inline Float4 ToFloat(Int4 x) { return __builtin_convertvector(x, Float4); }
inline float HalfWithSignOf(float x) { return std::copysign(0.5f, x); }
inline Float4 HalfWithSignOf(Float4 x) {
    return Float4((Int4(x) & int32_t(0x80000000u)) | Int4(Float4{} + 0.5f));
}
// Odd k flips the sign: k's lowest bit moves into the sign bit.
inline float FlipIfOdd(float s, int32_t k) {
    uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    bits ^= uint32_t(k) << 31;
    std::memcpy(&s, &bits, sizeof bits);
    return s;
}
inline Float4 FlipIfOdd(Float4 s, Int4 k) { return Float4(Int4(s) ^ (k << 31)); }

// sin for any finite float, one voice or four with the same steps so both give the same bits:
// x = k*pi + r with r in [-pi/2, pi/2], sin(x) = (-1)^k sin(r) by an odd polynomial (error
// below 5e-6, far under the 16-bit noise floor).
template <typename F>
inline F FastSin(F x) {
    constexpr float kInvPi = 0.31830988618379067f;
    // k * kPiHi is exact while k < 2^16; beyond, x itself has lost that much precision.
    constexpr float kPiHi = 3.140625f;
    constexpr float kPiLo = 9.6765358979311599e-4f;
    // Phases beyond this carry no meaningful fraction in single precision anyway.
    F q = x * kInvPi;
    q = q > -1e9f ? q : F{} - 1e9f;
    q = q < 1e9f ? q : F{} + 1e9f;
    auto ki = ToInt(q + HalfWithSignOf(q));
    F k = ToFloat(ki);
    F r = (x - k * kPiHi) - k * kPiLo;
    F r2 = r * r;
    F s = r * (1.0f + r2 * (-1.6666667e-1f +
                            r2 * (8.3333333e-3f + r2 * (-1.9841270e-4f + r2 * 2.7557319e-6f))));
    return FlipIfOdd(s, ki);
}

// The voices' sum in four interleaved lanes, the order the vector renderer adds them in.
inline float MixVoices(const float* out) {
    static_assert(SoundSynthesizer::kOscillatorCount == 16);
    float lane[4];
    for (int l = 0; l < 4; ++l) lane[l] = out[l] + out[l + 4] + out[l + 8] + out[l + 12];
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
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
    float out[kOscillatorCount];
    for (int i = 0; i < kOscillatorCount; ++i) out[i] = _oscillators[i].Update(_deltaTime);
    float s = MixVoices(out) * _volume;
    _volume *= (1.0f - _deltaTime * _volumeDecay);
    return s;
}

// The same steps as Oscillator::Update, four voices per vector. Work that only matters now
// and then is hoisted out of the sample loop: denormal flushing happens once per block, and
// the attack gain only while some voice is still fading in.
void SoundSynthesizer::RenderBlock(float* data, int frames, int channels) {
    constexpr int G = kOscillatorCount / 4;
    static_assert(G * 4 == kOscillatorCount);
    const float dt = _deltaTime;
    Float4 t[G], a0[G], keep[G], d1[G], w0[G], p1[G], v1[G], k1[G], invAttack[G];
    bool attacking = false;
    for (int i = 0; i < kOscillatorCount; ++i) {
        Oscillator& o = _oscillators[i];
        if (std::fabs(o.a0) < kFlush) o.a0 = 0.0f;
        if (std::fabs(o.p1) < kFlush && std::fabs(o.v1) < kFlush) o.p1 = o.v1 = 0.0f;
        const int g = i / 4, l = i % 4;
        t[g][l] = o.t, a0[g][l] = o.a0, keep[g][l] = 1.0f - o.d0 * dt, d1[g][l] = o.d1;
        w0[g][l] = o.f0 * 6.2831855f;
        p1[g][l] = o.p1, v1[g][l] = o.v1, k1[g][l] = o.k1;
        invAttack[g][l] = o.attackDuration > 0.0f ? 1.0f / o.attackDuration
                                                  : std::numeric_limits<float>::infinity();
        // Time only grows, so a voice past its attack stays there for the whole block.
        attacking |= !(o.t * invAttack[g][l] >= 1.0f);
    }
    // Locals: the output stores could otherwise alias the members.
    float volume = _volume;
    const float volumeKeep = 1.0f - dt * _volumeDecay;
    auto run = [&](auto withAttack) {
        for (int f = 0; f < frames; ++f) {
            Float4 sum{};
            for (int g = 0; g < G; ++g) {
                Float4 v = v1[g] - (v1[g] * d1[g] + p1[g] * k1[g]) * dt;
                Float4 p = p1[g] + v * dt;
                Float4 a = a0[g] * keep[g];
                Float4 phase = p + w0[g] * t[g];
                Float4 tn = t[g] + dt;
                Float4 s = a * FastSin(phase);
                if constexpr (decltype(withAttack)::value) {
                    Float4 gain = tn * invAttack[g];
                    s *= gain < 1.0f ? gain : Float4{} + 1.0f;
                }
                sum = g == 0 ? s : sum + s;
                v1[g] = v, p1[g] = p, a0[g] = a, t[g] = tn;
            }
            float s = ((sum[0] + sum[1]) + (sum[2] + sum[3])) * volume;
            volume *= volumeKeep;
            float* o = data + size_t(f) * size_t(channels);
            for (int ch = 0; ch < channels; ++ch) o[ch] = s;
        }
    };
    if (attacking)
        run(std::true_type{});
    else
        run(std::false_type{});
    _volume = volume;
    for (int i = 0; i < kOscillatorCount; ++i) {
        Oscillator& o = _oscillators[i];
        const int g = i / 4, l = i % 4;
        o.t = t[g][l], o.a0 = a0[g][l], o.p1 = p1[g][l], o.v1 = v1[g][l];
    }
}

void SoundSynthesizer::OnAudioFilterRead(float* data, int length, int channels) {
    Drain();
    if (!_audioOncePlayed || channels <= 0) return;
    RenderBlock(data, length / channels, channels);
    _volumeView.store(_volume, std::memory_order_relaxed);
}

void SoundSynthesizer::OnAudioFilterUnheard(float*, int length, int channels) {
    Drain();
    if (!_audioOncePlayed || channels <= 0) return;
    // The same per-frame steps as the block renderer, so Volume() reads the same bits.
    const float volumeKeep = 1.0f - _deltaTime * _volumeDecay;
    float volume = _volume;
    if (volumeKeep != 1.0f)
        for (int f = length / channels; f > 0; --f) volume *= volumeKeep;
    _volume = volume;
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
