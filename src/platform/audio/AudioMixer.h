#pragma once
// Voices that play clips with gain, pitch (resampled) and loop, plus the registered
// filters, mixed into interleaved float output. Control calls come from the main thread
// and reach the audio thread through a lock-free command queue drained at the start of
// each block; state comes back through atomics. Clips stay alive until the audio thread
// has finished the block that last read them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFilter.h"
#include "platform/audio/SpscQueue.h"

namespace platform {

class AudioMixer {
public:
    static constexpr int kMaxBlockFrames = 1024;
    // Frames over which a stopped voice fades out, so a stop never clicks.
    static constexpr int kStopFadeFrames = 64;

    AudioMixer(int sampleRate, int channels, int engineVoices = 64, int reservedVoices = 16);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int sampleRate() const { return _sampleRate; }
    int channels() const { return _channels; }
    int voiceCount() const { return static_cast<int>(_voices.size()); }

    // Main thread. Engine voices serve audio sources; reserved ones the low-latency path.
    // -1 when the pool is exhausted.
    int AcquireVoice(bool reserved = false);
    void ReleaseVoice(int voice);

    void Play(int voice, AudioClipPtr clip, float gain, float pitch, bool loop);
    void Stop(int voice);
    void SetGain(int voice, float gain);
    void SetPitch(int voice, float pitch);
    void SetLoop(int voice, bool loop);
    bool IsPlaying(int voice) const;
    // The play that was started has ended by itself (not by Stop).
    bool HasFinished(int voice) const;
    // Seconds into the clip of the current play; 0 before the first block renders it.
    float PlayPosition(int voice) const;
    // Identifies the current play of a voice; changes with every Play.
    uint32_t Generation(int voice) const;

    // Main thread; a removed filter is never called again once this returns.
    void AddFilter(AudioFilter* filter);
    void RemoveFilter(AudioFilter* filter);

    // Audio thread (or the main thread when the device is pumped by frame). Unheard output
    // (the headless device) keeps every voice's position exact but lets filters skip their
    // samples; `out` then holds only what the voices play, unclamped.
    void Render(float* out, int frames, bool heard = true);

    // Main thread: frees clips the audio thread no longer reads.
    void CollectGarbage();

private:
    enum class CmdType : uint8_t { Play, Stop, Gain, Pitch, Loop };
    struct Command {
        CmdType type = CmdType::Stop;
        int voice = 0;
        uint32_t generation = 0;
        const AudioClip* clip = nullptr;
        float value = 0.0f;
        bool loop = false;
        uint64_t seq = 0;
    };
    struct MainVoice {
        bool acquired = false;
        bool reserved = false;
        bool playing = false;
        uint32_t generation = 0;
        AudioClipPtr clip;
        int clipRate = 0;
    };
    struct AudioVoice {
        const AudioClip* clip = nullptr;
        uint32_t generation = 0;
        double pos = 0.0;
        float gain = 0.0f;
        float targetGain = 0.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool active = false;
        bool stopping = false;
    };
    struct Report {
        std::atomic<uint64_t> position{0};  // generation << 32 | clip frame
        std::atomic<uint32_t> finished{0};  // generation that ended by itself
    };
    struct FilterSlot {
        AudioFilter* filter;
        std::vector<float> block;
    };

    bool Valid(int voice) const { return voice >= 0 && voice < static_cast<int>(_voices.size()); }
    void Send(Command c);
    void FlushOverflow();
    void Retire(AudioClipPtr clip);
    void Drain();
    void RenderVoice(AudioVoice& v, Report& r, float* out, int frames);
    void RenderChunk(float* out, int frames, bool heard);

    int _sampleRate;
    int _channels;
    std::vector<MainVoice> _voices;
    std::vector<AudioVoice> _audio;
    std::unique_ptr<Report[]> _reports;
    SpscQueue<Command, 4096> _commands;
    uint64_t _nextSeq = 1;
    std::atomic<uint64_t> _renderedSeq{0};
    uint64_t _drainedSeq = 0;  // audio side
    std::vector<std::pair<uint64_t, AudioClipPtr>> _retired;
    bool _overflowLogged = false;
    std::vector<Command> _overflow;

    std::mutex _renderMutex;  // held by a block render and by filter changes
    std::vector<FilterSlot> _filters;
};

}  // namespace platform
