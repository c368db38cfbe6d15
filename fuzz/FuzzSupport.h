#pragma once
// Shared set-up of the fuzz targets: quiet logs, the source assets, a scratch data folder
// and a way to hand the input to loaders that only read files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"

namespace fuzz {

// A data folder of this process's own, so parallel fuzz jobs do not share files.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("tumblix-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        setenv("TUMBLIX_DATA_DIR", p.c_str(), 1);
        setenv("TUMBLIX_ASSETS", TUMBLIX_SOURCE_ASSETS, 0);
        platform::Log::SetEcho(false);
        return p;
    }();
    return folder;
}

inline std::filesystem::path WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const auto file = ScratchFolder() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

}  // namespace fuzz
