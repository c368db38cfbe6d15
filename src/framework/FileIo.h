#pragma once
// Whole-file reads and crash-safe whole-file writes: the bytes go to a temporary file
// in the same folder, reach the disk, and then replace the old file in one rename, so
// a crash mid-write leaves either the old file or the new one, never a torn one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileError.h"

namespace vantu {

class FileIo {
public:
    // A file longer than `maxBytes` is refused before it is read.
    static std::optional<FileError> ReadAll(const std::string& path, std::vector<uint8_t>& bytes,
                                            size_t maxBytes = SIZE_MAX);
    static std::optional<FileError> WriteAtomic(const std::string& path, const uint8_t* data,
                                                size_t size);
    static std::optional<FileError> WriteAtomic(const std::string& path,
                                                const std::vector<uint8_t>& bytes) {
        return WriteAtomic(path, bytes.data(), bytes.size());
    }
};

}  // namespace vantu
