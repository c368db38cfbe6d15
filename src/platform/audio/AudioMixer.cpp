/*
 * Mixes clip voices and filter blocks into interleaved float output. The main-thread calls keep
 * their own record of each voice and send numbered commands through a queue; Render drains them,
 * mixes, and reports position and finish back through atomics. A generation number per Play ties
 * those reports to the right sound. Replaced clips stay referenced in a retired list until Render
 * publishes their sequence number, so CollectGarbage has to run now and then to release them. The
 * filter list is guarded by a mutex instead.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"

namespace platform {

// The voice count is settled here. With 32 engine and 4 reserved voices, 0 to 31 are ordinary and
// 32 to 35 reserved.
AudioMixer::AudioMixer(int sampleRate, int channels, int engineVoices, int reservedVoices)
    : _sampleRate(sampleRate > 0 ? sampleRate : 48000),
      _channels(channels > 0 ? channels : 2),
      _voices(static_cast<size_t>(std::max(0, engineVoices) + std::max(0, reservedVoices))),
      _audio(_voices.size()),
      _reports(new Report[_voices.size()]) {
    for (size_t i = static_cast<size_t>(std::max(0, engineVoices)); i < _voices.size(); ++i)
        _voices[i].reserved = true;
}

AudioMixer::~AudioMixer() = default;

// The two kinds of voice never stand in for each other, so this can return -1 while the other kind
// still has room.
int AudioMixer::AcquireVoice(bool reserved) {
    for (size_t i = 0; i < _voices.size(); ++i) {
        MainVoice& v = _voices[i];
        if (!v.acquired && v.reserved == reserved) {
            v.acquired = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void AudioMixer::ReleaseVoice(int voice) {
    if (!Valid(voice)) return;
    Stop(voice);
    _voices[voice].acquired = false;
}

void AudioMixer::Send(Command c) {
    c.seq = _nextSeq++;
    // Once anything waits in the overflow, new commands must queue behind it, or a Stop could
    // overtake the Play before it.
    if (_overflow.empty() && _commands.Push(c)) return;
    // Never drop a command: keep it in order until the audio thread makes room.
    _overflow.push_back(c);
    if (!_overflowLogged) {
        _overflowLogged = true;
        Log::Warning("AudioMixer: command queue full, audio thread is behind");
    }
    FlushOverflow();
}

void AudioMixer::FlushOverflow() {
    size_t n = 0;
    while (n < _overflow.size() && _commands.Push(_overflow[n])) ++n;
    _overflow.erase(_overflow.begin(), _overflow.begin() + static_cast<long>(n));
}

// Tags the clip with the newest sequence number, so call it after sending the command that makes
// the audio thread let go of the clip.
void AudioMixer::Retire(AudioClipPtr clip) {
    if (clip) _retired.emplace_back(_nextSeq - 1, std::move(clip));
}

void AudioMixer::Play(int voice, AudioClipPtr clip, float gain, float pitch, bool loop) {
    if (!Valid(voice)) return;
    MainVoice& v = _voices[voice];
    if (!clip || clip->frames() == 0) {
        Stop(voice);
        return;
    }
    Command c;
    c.type = CmdType::Play;
    c.voice = voice;
    // Reports carrying the previous generation stop matching at once, so the old sound's finish is
    // not taken for the new one's.
    c.generation = ++v.generation;
    if (c.generation == 0) c.generation = ++v.generation;  // 0 means "none"
    c.clip = clip.get();
    c.value = gain;
    c.loop = loop;
    Send(c);
    Command p;
    p.type = CmdType::Pitch;
    p.voice = voice;
    p.value = pitch;
    Send(p);
    Retire(std::move(v.clip));
    v.clip = std::move(clip);
    v.clipRate = v.clip->sampleRate();
    v.playing = true;
}

void AudioMixer::Stop(int voice) {
    if (!Valid(voice)) return;
    MainVoice& v = _voices[voice];
    if (!v.playing && !v.clip) return;
    Command c;
    c.type = CmdType::Stop;
    c.voice = voice;
    Send(c);
    v.playing = false;
    Retire(std::move(v.clip));
    v.clip.reset();
}

void AudioMixer::SetGain(int voice, float gain) {
    if (!Valid(voice)) return;
    Command c;
    c.type = CmdType::Gain;
    c.voice = voice;
    c.value = std::isfinite(gain) ? std::max(0.0f, gain) : 0.0f;
    Send(c);
}

void AudioMixer::SetPitch(int voice, float pitch) {
    if (!Valid(voice)) return;
    Command c;
    c.type = CmdType::Pitch;
    c.voice = voice;
    c.value = pitch;
    Send(c);
}

void AudioMixer::SetLoop(int voice, bool loop) {
    if (!Valid(voice)) return;
    Command c;
    c.type = CmdType::Loop;
    c.voice = voice;
    c.loop = loop;
    Send(c);
}

bool AudioMixer::IsPlaying(int voice) const {
    if (!Valid(voice)) return false;
    const MainVoice& v = _voices[voice];
    return v.playing && _reports[voice].finished.load(std::memory_order_acquire) != v.generation;
}

// A sound cut short by Stop does not count as finished, since the fade-out path stores no
// generation. The zero test keeps out voices that have not played.
bool AudioMixer::HasFinished(int voice) const {
    if (!Valid(voice)) return false;
    const MainVoice& v = _voices[voice];
    return v.generation != 0 &&
           _reports[voice].finished.load(std::memory_order_acquire) == v.generation;
}

float AudioMixer::PlayPosition(int voice) const {
    if (!Valid(voice)) return 0.0f;
    const MainVoice& v = _voices[voice];
    uint64_t packed = _reports[voice].position.load(std::memory_order_acquire);
    // The high half is the generation, the low half the clip frame. Until the audio thread takes
    // the latest Play this gives 0; frame 22050 of a 44100 Hz clip gives 0.5.
    if (!v.playing || uint32_t(packed >> 32) != v.generation || v.clipRate <= 0) return 0.0f;
    return static_cast<float>(uint32_t(packed & 0xffffffffu)) / static_cast<float>(v.clipRate);
}

uint32_t AudioMixer::Generation(int voice) const {
    return Valid(voice) ? _voices[voice].generation : 0;
}

// The pointer is not owned, and adding it twice has no effect. Render holds the same lock, so a
// filter callback must not call this or RemoveFilter.
void AudioMixer::AddFilter(AudioFilter* filter) {
    if (!filter) return;
    std::lock_guard<std::mutex> lock(_renderMutex);
    for (auto& f : _filters)
        if (f.filter == filter) return;
    _filters.push_back({filter, std::vector<float>(size_t(kMaxBlockFrames) * size_t(_channels))});
}

// Waits for a running Render, so once this returns the filter is no longer in use and its owner
// can destroy it.
void AudioMixer::RemoveFilter(AudioFilter* filter) {
    std::lock_guard<std::mutex> lock(_renderMutex);
    _filters.erase(std::remove_if(_filters.begin(), _filters.end(),
                                  [&](const FilterSlot& f) { return f.filter == filter; }),
                   _filters.end());
}

// Also retries the overflow, which would otherwise wait for the next Send. A clip tagged 12 is let
// go once the published number reaches 12.
void AudioMixer::CollectGarbage() {
    FlushOverflow();
    uint64_t done = _renderedSeq.load(std::memory_order_acquire);
    _retired.erase(std::remove_if(_retired.begin(), _retired.end(),
                                  [&](const auto& r) { return r.first <= done; }),
                   _retired.end());
}

void AudioMixer::Drain() {
    Command c;
    while (_commands.Pop(c)) {
        _drainedSeq = c.seq;
        AudioVoice& v = _audio[static_cast<size_t>(c.voice)];
        switch (c.type) {
            case CmdType::Play:
                v.clip = c.clip;
                v.generation = c.generation;
                v.pos = 0.0;
                // Starts at the requested level without a ramp; later Gain commands move only the
                // target.
                v.gain = v.targetGain = c.value;
                v.loop = c.loop;
                v.active = true;
                v.stopping = false;
                _reports[c.voice].position.store(uint64_t(c.generation) << 32,
                                                 std::memory_order_release);
                break;
            case CmdType::Stop:
                // Only marks the voice; RenderVoice does the fade. A Play later in the same drain
                // cancels the mark.
                if (v.active) v.stopping = true;
                break;
            case CmdType::Gain:
                v.targetGain = c.value;
                break;
            case CmdType::Pitch:
                // Negative or broken pitch would run the read position out of the clip.
                v.pitch = std::isfinite(c.value) ? std::clamp(c.value, 0.0f, 16.0f) : 1.0f;
                break;
            case CmdType::Loop:
                v.loop = c.loop;
                break;
        }
    }
}

namespace {

// One output frame read at pos (linear interpolation between frames i0 and i1) and added to o.
inline void MixFrame(const float* data, int cc, int outChannels, int64_t i0, int64_t i1, float frac,
                     float gain, float* o) {
    // Mono feeds all outputs and equal layouts map channel by channel; other layouts are averaged,
    // so four channels are summed and divided by 4.
    if (cc == 1) {
        float s = data[i0] + (data[i1] - data[i0]) * frac;
        s *= gain;
        for (int ch = 0; ch < outChannels; ++ch) o[ch] += s;
    } else if (cc == outChannels) {
        const float* a = data + i0 * cc;
        const float* b = data + i1 * cc;
        for (int ch = 0; ch < outChannels; ++ch) o[ch] += (a[ch] + (b[ch] - a[ch]) * frac) * gain;
    } else {
        const float* a = data + i0 * cc;
        const float* b = data + i1 * cc;
        float s = 0.0f;
        for (int ch = 0; ch < cc; ++ch) s += a[ch] + (b[ch] - a[ch]) * frac;
        s *= gain / float(cc);
        for (int ch = 0; ch < outChannels; ++ch) o[ch] += s;
    }
}

// Frames whose read position stays below `limit` (so the next clip frame exists without
// wrapping), with the channel layout and the gain ramp fixed at compile time; the common
// layouts then need no per-frame branches. Stops after the frame that moves pos to `limit`
// or beyond, and returns the frames mixed.
template <int kOut, int kClip, bool kRamp>
int MixRun(const float* data, int cc, int outChannels, float* out, int frames, double& pos,
           double step, double limit, float& gain, float gainStep) {
    const int oc = kOut > 0 ? kOut : outChannels;
    const int clipCh = kClip > 0 ? kClip : cc;
    double p = pos;
    float g = gain;
    int i = 0;
    while (i < frames && p < limit) {
        int64_t i0 = int64_t(p);
        float frac = float(p - double(i0));
        // Stepping before mixing makes the last frame land on the target: 0 to 1 over four frames
        // uses 0.25, 0.5, 0.75, 1.
        if constexpr (kRamp) g += gainStep;
        float* o = out + size_t(i) * size_t(oc);
        MixFrame(data, clipCh, oc, i0, i0 + 1, frac, g, o);
        p += step;
        ++i;
    }
    pos = p;
    gain = g;
    return i;
}

using MixRunFn = int (*)(const float*, int, int, float*, int, double&, double, double, float&,
                         float);

template <bool kRamp>
MixRunFn PickRun(int cc, int outChannels) {
    if (outChannels == 2 && cc == 1) return MixRun<2, 1, kRamp>;
    if (outChannels == 2 && cc == 2) return MixRun<2, 2, kRamp>;
    if (outChannels == 1 && cc == 1) return MixRun<1, 1, kRamp>;
    return MixRun<0, 0, kRamp>;
}

}  // namespace

void AudioMixer::RenderVoice(AudioVoice& v, Report& r, float* out, int frames) {
    const AudioClip& clip = *v.clip;
    const float* data = clip.data();
    const int cc = clip.channels();
    const int64_t n = clip.frames();
    // Clip frames per output frame: 44100 Hz at pitch 1 into 48000 Hz gives 0.91875. Pitch 0 holds
    // the voice on one position without ending it.
    const double step = double(v.pitch) * clip.sampleRate() / _sampleRate;
    int count = frames;
    float endGain = v.targetGain;
    // The fade has to fit in this chunk, because the voice is dropped at the end of it; a short
    // chunk gets a shorter fade.
    if (v.stopping) {
        count = std::min(frames, kStopFadeFrames);
        endGain = 0.0f;
    }
    const float gainStep = count > 0 ? (endGain - v.gain) / float(count) : 0.0f;
    // Adding a zero step leaves the gain as it is, so a steady gain can skip the ramp.
    const MixRunFn run =
        gainStep != 0.0f ? PickRun<true>(cc, _channels) : PickRun<false>(cc, _channels);
    // Below n - 1 both neighbours exist. In a 4-frame clip the limit is 3, so positions from 3 up
    // to 4 take the slower branch; a 1-frame clip uses that branch throughout.
    const double limit = double(n - 1);
    float gain = v.gain;
    double pos = v.pos;
    bool ended = false;
    int i = 0;
    while (i < count) {
        if (pos < limit) {
            i += run(data, cc, _channels, out + size_t(i) * size_t(_channels), count - i, pos, step,
                     limit, gain, gainStep);
        } else {
            // The last clip frame: its neighbour is the first one when looping.
            int64_t i0 = int64_t(pos);
            float frac = float(pos - double(i0));
            int64_t i1 = i0 + 1;
            // In a 4-frame clip, position 3.5 blends frame 3 with frame 0 when looping, and with
            // itself otherwise.
            if (i1 >= n) i1 = v.loop ? 0 : n - 1;
            gain += gainStep;
            MixFrame(data, cc, _channels, i0, i1, frac, gain, out + size_t(i) * size_t(_channels));
            pos += step;
            ++i;
        }
        if (pos >= double(n)) {
            if (v.loop) {
                // Keeps the fraction so the loop has no jump: 4.25 in a 4-frame clip becomes 0.25.
                // The modulo also covers steps longer than the clip.
                pos = std::fmod(pos, double(n));
            } else {
                ended = true;
                break;
            }
        }
    }
    // Storing the exact target drops any rounding error from the ramp, so the next chunk can take
    // the steady-gain path.
    v.gain = v.stopping ? 0.0f : endGain;
    v.pos = pos;
    if (v.stopping) {
        // The clip pointer is cleared in the same chunk that fades it, before Render publishes the
        // Stop as done and the clip may be freed.
        v.active = false;
        v.clip = nullptr;
        return;
    }
    uint64_t frame = ended ? uint64_t(n) : uint64_t(pos);
    r.position.store(uint64_t(v.generation) << 32 | (frame & 0xffffffffu),
                     std::memory_order_release);
    if (ended) {
        v.active = false;
        v.clip = nullptr;
        r.finished.store(v.generation, std::memory_order_release);
    }
}

void AudioMixer::RenderChunk(float* out, int frames, bool heard) {
    const size_t len = size_t(frames) * size_t(_channels);
    std::memset(out, 0, len * sizeof(float));
    for (size_t i = 0; i < _audio.size(); ++i) {
        AudioVoice& v = _audio[i];
        // Voices are rendered for unheard blocks too, so their positions and finishes keep
        // advancing.
        if (v.active && v.clip) RenderVoice(v, _reports[i], out, frames);
    }
    for (FilterSlot& f : _filters) {
        std::memset(f.block.data(), 0, len * sizeof(float));
        try {
            if (heard)
                f.filter->OnAudioFilterRead(f.block.data(), int(len), _channels);
            else
                f.filter->OnAudioFilterUnheard(f.block.data(), int(len), _channels);
        } catch (...) {
            // An audio-thread filter must not take the device down; its block is dropped.
            continue;
        }
        if (heard)
            for (size_t s = 0; s < len; ++s) out[s] += f.block[s];
    }
    // Nobody listens to an unheard block: what the filters made is not mixed in either.
    if (heard)
        for (size_t s = 0; s < len; ++s) out[s] = std::clamp(out[s], -1.0f, 1.0f);
}

void AudioMixer::Render(float* out, int frames, bool heard) {
    std::lock_guard<std::mutex> lock(_renderMutex);
    // Drained once per call, so commands take effect at the start of the output even when it is
    // split below to fit the filter blocks.
    Drain();
    while (frames > 0) {
        int n = std::min(frames, kMaxBlockFrames);
        RenderChunk(out, n, heard);
        out += size_t(n) * size_t(_channels);
        frames -= n;
    }
    // Published after the block: clips replaced by the drained commands are no longer read.
    _renderedSeq.store(_drainedSeq, std::memory_order_release);
}

}  // namespace platform
