// Packs the generated sounds for the web build: websounds <from> <to> [--min-snr dB]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "websounds/SoundPacker.h"

// Exits with 0 when everything was packed, 1 when PackFolder counted a failure and 2 for wrong
// usage.
int main(int argc, char** argv) {
    websounds::SoundPacker::Options options;
    if (argc == 5 && std::string(argv[3]) == "--min-snr") {
        char* end = nullptr;
        options.minSnrDb = std::strtod(argv[4], &end);
        // Leftover characters make the number invalid: "40dB" stops at the d, and argc = 0 then
        // leads into the usage message below.
        if (!end || *end) argc = 0;
    }
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: websounds <sound folder> <output folder> [--min-snr dB]\n");
        return 2;
    }
    websounds::SoundPacker::Summary s =
        websounds::SoundPacker::PackFolder(argv[1], argv[2], options);
    // Printed even after failures, since these lines carry the reasons.
    for (const std::string& line : s.lines) std::printf("websounds: %s\n", line.c_str());
    std::printf("websounds: %d clips, %d at a lower rate, %ju KB -> %ju KB\n", s.clips, s.resampled,
                s.bytesBefore / 1024, s.bytesAfter / 1024);
    return s.failures == 0 ? 0 : 1;
}
