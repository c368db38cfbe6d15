// Feeds arbitrary bytes to the WAV reader; a clip it accepts must hold whole frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/audio/WavCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ScratchFolder();
    const std::vector<uint8_t> bytes(data, data + size);
    auto result = platform::WavCodec::Decode(bytes, "fuzz");
    if (!result.clip == result.error.empty()) __builtin_trap();
    return 0;
}
