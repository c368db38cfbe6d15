#pragma once
// The game's one audio output: an SDL device (float32, 48 kHz, small buffer) feeding the
// mixer from SDL's audio thread. Without a device the mixer runs on a null device that
// consumes samples at the real rate on its own thread, or, headless, a frame's worth per
// Frame() call, so everything above behaves the same. A lost device falls back to the
// null device and is retried now and then.
#include <memory>
#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/ClipLoader.h"

namespace platform {

class AudioSystem {
public:
    struct Options {
        bool headless = false;  // no device: pump a frame's worth of samples per Frame()
        // Headless output is heard by nobody, so filters normally skip their samples; true
        // renders them anyway (measuring what a device would cost).
        bool renderUnheard = false;
        int sampleRate = 48000;
        int channels = 2;
        int bufferFrames = 512;
        // false: clip loads run in Frame() on the main thread (always so in a page)
        bool threadedLoads = true;
        int engineVoices = 64;
        int reservedVoices = 16;
    };
    enum class Output { None, Device, NullRealtime, NullPumped };

    // Safe to call again: shuts the previous output down first.
    static void Start(const Options& options);
    static void Shutdown();
    static bool started();

    // The mixer; starts a headless system on first use when Start was not called.
    static AudioMixer& Mixer();
    static ClipLoader& Loader();
    static int SampleRate();
    static Output output();

    // Main thread, once per frame with the unscaled frame time: polls clip loads, frees
    // finished clips, pumps the null device when headless, watches for a lost device.
    static void Frame(float unscaledDt);

    // The app's pause: a device stops playing (every voice holds its place) until resumed.
    static void SetPaused(bool paused);
    static bool paused();

    // Folder of the generated sounds (added as an asset search path): the build tree's, or
    // the installed asset folder for an installed game.
    static std::string GeneratedAssetsFolder();

    // Tests: pretend the device went away.
    static void SimulateDeviceLost();
};

}  // namespace platform
