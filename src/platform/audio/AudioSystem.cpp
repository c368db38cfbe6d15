/*
 * Owns the mixer, the clip loader and whichever output currently pulls samples: an SDL callback, a
 * thread that sleeps between blocks, or the frame loop. The callback and the thread hold a raw
 * pointer to the mixer, so Start creates it before any output and Shutdown stops the output before
 * destroying it. Frame polls loads, then pumps or watches the output and switches between device
 * and null thread. The state sits in one function-local static; the null thread reads only the
 * atomic stop flag from it.
 */
#include "platform/audio/AudioSystem.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/assets/Assets.h"
#include "platform/core/Log.h"

#ifndef TUMBLIX_GENERATED_ASSETS
#define TUMBLIX_GENERATED_ASSETS ""
#endif

namespace platform {
namespace {

// No threads in a page: clip loads run in the frame there, whatever the options ask.
#ifdef __EMSCRIPTEN__
constexpr bool kLoaderThreads = false;
#else
constexpr bool kLoaderThreads = true;
#endif

// Counted down in Frame between attempts to reopen a lost device.
constexpr float kRetrySeconds = 3.0f;

struct System {
    AudioSystem::Options options;
    std::unique_ptr<AudioMixer> mixer;
    std::unique_ptr<ClipLoader> loader;
    AudioSystem::Output output = AudioSystem::Output::None;
    SDL_AudioDeviceID device = 0;
    bool sdlInit = false;
    std::thread nullThread;
    std::atomic<bool> nullStop{false};
    double pumpRemainder = 0.0;
    std::vector<float> pumpBuffer;
    float retryTimer = 0.0f;
    // While set, Frame treats an open device as lost and does not try to reopen one; the next
    // Start clears it.
    bool lostSimulated = false;
    bool hadDevice = false;  // only a device that once worked is retried
    bool paused = false;
};

System& S() {
    static System s;
    return s;
}

void SdlCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<AudioMixer*>(user);
    // SDL passes a length in bytes: 4096 bytes of stereo float are 4096 / 4 / 2 = 512 frames.
    int frames = len / int(sizeof(float)) / mixer->channels();
    mixer->Render(reinterpret_cast<float*>(stream), frames);
}

bool OpenDevice(System& s) {
    if (!s.sdlInit) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        s.sdlInit = true;
    }
    SDL_AudioSpec want{};
    want.freq = s.options.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(s.mixer->channels());
    want.samples = Uint16(s.options.bufferFrames);
    want.callback = SdlCallback;
    want.userdata = s.mixer.get();
    SDL_AudioSpec have{};
    // SDL converts to whatever the hardware wants, so the mixer's format never changes.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0) return false;
    // SDL opens a device paused, so this call is what starts the callback. Using the stored flag
    // keeps a device reopened during an app pause silent.
    SDL_PauseAudioDevice(s.device, s.paused ? 1 : 0);
    s.hadDevice = true;
    s.output = AudioSystem::Output::Device;
    return true;
}

void CloseDevice(System& s) {
    if (s.device != 0) {
        SDL_CloseAudioDevice(s.device);  // waits for a callback in progress
        s.device = 0;
    }
}

void StartNullThread(System& s) {
#ifdef __EMSCRIPTEN__
    // No threads in a page: the frame loop renders the null device instead.
    s.output = AudioSystem::Output::NullPumped;
    return;
#endif
    // StopNullThread leaves the flag true, so it has to be cleared before the new thread starts or
    // its loop would end at once.
    s.nullStop = false;
    s.output = AudioSystem::Output::NullRealtime;
    AudioMixer* mixer = s.mixer.get();
    const int frames = std::max(64, s.options.bufferFrames);
    s.nullThread = std::thread([&s, mixer, frames] {
        std::vector<float> block(size_t(frames) * size_t(mixer->channels()));
        // With 512 frames at 48000 Hz a block lasts about 10.7 ms.
        auto period = std::chrono::duration<double>(double(frames) / mixer->sampleRate());
        auto next = std::chrono::steady_clock::now();
        while (!s.nullStop.load(std::memory_order_acquire)) {
            mixer->Render(block.data(), frames);
            // The deadline moves on by a whole period from the previous deadline, not from the
            // current time, so the time spent rendering does not add up to drift.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            auto now = std::chrono::steady_clock::now();
            // After a stall, carry on from now rather than racing to catch up.
            if (next < now - std::chrono::milliseconds(200)) next = now;
            std::this_thread::sleep_until(next);
        }
    });
}

// Returns only after the thread has left its loop, which can take the rest of its current sleep.
// After that the mixer can be destroyed or given to another output. Does nothing harmful when no
// thread was started.
void StopNullThread(System& s) {
    s.nullStop = true;
    if (s.nullThread.joinable()) s.nullThread.join();
}

void StopOutput(System& s) {
    CloseDevice(s);
    StopNullThread(s);
    s.output = AudioSystem::Output::None;
}

}  // namespace

void AudioSystem::Start(const Options& options) {
    System& s = S();
    Shutdown();
    s.options = options;
    s.mixer = std::make_unique<AudioMixer>(options.sampleRate, options.channels,
                                           options.engineVoices, options.reservedVoices);
    // Where threads were asked for but there are none (a page), loads are paced instead.
    s.loader = std::make_unique<ClipLoader>(options.threadedLoads && kLoaderThreads,
                                            options.threadedLoads && !kLoaderThreads);
    s.pumpRemainder = 0.0;
    s.retryTimer = 0.0f;
    s.lostSimulated = false;
    s.hadDevice = false;
    std::string generated = GeneratedAssetsFolder();
    std::error_code ec;
    // The error_code overload makes a folder that cannot be examined count as absent instead of
    // throwing.
    if (!generated.empty() && std::filesystem::is_directory(generated, ec))
        Assets::AddSearchPath(generated);
    if (options.headless) {
        s.output = Output::NullPumped;
        return;
    }
    if (!OpenDevice(s)) {
        Log::Warning(std::string("Audio: no output device (") + SDL_GetError() +
                     "), using the null device");
        StartNullThread(s);
    }
}

void AudioSystem::Shutdown() {
    System& s = S();
    StopOutput(s);
    if (s.sdlInit) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlInit = false;
    }
    // The loader's destructor joins its worker, so a load already in progress delays this.
    s.loader.reset();
    s.mixer.reset();
    s.paused = false;
}

bool AudioSystem::started() { return S().mixer != nullptr; }

// The lazy start also applies after Shutdown, so code that runs during teardown has to test
// started() before calling this.
AudioMixer& AudioSystem::Mixer() {
    if (!started()) {
        Options o;
        o.headless = true;
        Start(o);
    }
    return *S().mixer;
}

ClipLoader& AudioSystem::Loader() {
    Mixer();
    return *S().loader;
}

int AudioSystem::SampleRate() { return Mixer().sampleRate(); }

AudioSystem::Output AudioSystem::output() { return S().output; }

// Only an open device reacts at once; the stored flag reaches a device opened later through
// OpenDevice.
void AudioSystem::SetPaused(bool paused) {
    System& s = S();
    s.paused = paused;
    if (s.output == Output::Device && s.device != 0) SDL_PauseAudioDevice(s.device, paused ? 1 : 0);
}

bool AudioSystem::paused() { return S().paused; }

void AudioSystem::Frame(float unscaledDt) {
    System& s = S();
    if (!s.mixer) return;
    s.loader->Poll();
    if (s.output == Output::NullPumped) {
        // The fraction of a frame left over is carried to the next call so that short frames do
        // not lose time. At 48000 Hz a dt of 0.0167 s gives 801.6: 801 frames are rendered and 0.6
        // is kept.
        double want = double(std::max(0.0f, unscaledDt)) * s.mixer->sampleRate() + s.pumpRemainder;
        // A long hitch renders at most a quarter second; the rest is skipped like real time.
        want = std::min(want, 0.25 * s.mixer->sampleRate());
        int frames = int(want);
        s.pumpRemainder = want - frames;
        s.pumpBuffer.resize(size_t(AudioMixer::kMaxBlockFrames) * size_t(s.mixer->channels()));
        // Render gets at most kMaxBlockFrames at a time. A one second hitch, capped to 12000
        // frames, becomes eleven blocks of 1024 and one of 736.
        while (frames > 0) {
            int n = std::min(frames, AudioMixer::kMaxBlockFrames);
            s.mixer->Render(s.pumpBuffer.data(), n, s.options.renderUnheard);
            frames -= n;
        }
    } else if (s.output == Output::Device) {
        // A paused device reports SDL_AUDIO_PAUSED, not STOPPED, so the app's pause is not
        // mistaken for a loss.
        if (s.lostSimulated || SDL_GetAudioDeviceStatus(s.device) == SDL_AUDIO_STOPPED) {
            Log::Warning("Audio: output device lost, using the null device");
            CloseDevice(s);
            StartNullThread(s);
            s.retryTimer = kRetrySeconds;
        }
    } else if (s.output == Output::NullRealtime && s.hadDevice && !s.lostSimulated) {
        s.retryTimer -= unscaledDt;
        if (s.retryTimer <= 0.0f) {
            s.retryTimer = kRetrySeconds;
            // The null thread has to end before a device opens, or two threads would render the
            // same mixer. If the open fails, a new null thread takes over until the timer, already
            // reset, runs out again.
            StopNullThread(s);
            if (OpenDevice(s))
                Log::Info("Audio: output device opened");
            else
                StartNullThread(s);
        }
    }
    s.mixer->CollectGarbage();
}

std::string AudioSystem::GeneratedAssetsFolder() {
    // The environment variable wins and an empty one counts as unset; next comes the installed
    // folder, then the path set at build time.
    if (const char* env = std::getenv("TUMBLIX_GENERATED_ASSETS"); env && *env) return env;
    // An installed game carries its sounds with its other assets, never the build tree's.
    if (std::filesystem::path installed = Assets::InstalledRoot(); !installed.empty())
        return installed.string();
    return TUMBLIX_GENERATED_ASSETS;
}

void AudioSystem::SimulateDeviceLost() { S().lostSimulated = true; }

}  // namespace platform
