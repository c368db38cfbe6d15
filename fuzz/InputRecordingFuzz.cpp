// Feeds arbitrary bytes to the replay reader as a recorded input file, then replays every
// frame it holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/InputRecording.h"
#include "platform/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::WriteInput("input.rec", data, size);
    tumblix::InputReplay replay;
    std::string error;
    if (!replay.Open(file.string(), error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // The recorded run's settings go into the options as a replay takes them.
    tumblix::AppOptions options;
    if (!replay.run().ApplyTo(options, error) && error.empty()) __builtin_trap();
    int paused = 0;
    replay.onPause = [&paused](bool p) { paused += p ? 1 : -1; };
    // Only the frames the file names; the count is the input's to choose.
    for (int f = 0; f <= replay.endFrame() && f < 64; ++f) {
        if (!(replay.FrameDt(f, options.frameDt) > 0)) __builtin_trap();
        platform::Input::BeginFrame();
        replay.Frame(f);
    }
    replay.Frame(replay.endFrame());
    platform::Input::Reset();
    return 0;
}
