/*
 * Reads and replaces whole files with POSIX calls, returning an error value on failure and nothing
 * on success. ReadAll collects chunks up to a size limit. WriteAtomic fills and syncs a temporary
 * file, renames it over the target, then syncs the folder. Its order of steps matters: renaming
 * before the data is synced could leave an incomplete file under the real name after a crash.
 */
#include "framework/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/store/WebStorage.h"

namespace vantu {
namespace {

std::string Describe(const char* what, const std::string& path, int err) {
    return std::string(what) + " '" + path + "': " + std::strerror(err);
}

}  // namespace

std::optional<FileError> FileIo::ReadAll(const std::string& path, std::vector<uint8_t>& bytes,
                                         size_t maxBytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, because later library calls may change errno.
        int err = errno;
        if (err == ENOENT) return FileError::NotFound(path);
        return FileError::Io(Describe("cannot open", path, err));
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) > maxBytes) {
            ::close(fd);
            return FileError::TooLarge(path, static_cast<uint64_t>(st.st_size), maxBytes);
        }
        // Only saves reallocations; the loop below decides the real length by reading until the
        // end.
        bytes.reserve(static_cast<size_t>(st.st_size));
    }
    std::optional<FileError> error;
    uint8_t buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = FileError::Io(Describe("cannot read", path, errno));
            break;
        }
        if (n == 0) break;
        // A file that grows while it is read, or no plain file at all, is held to the limit too.
        if (static_cast<size_t>(n) > maxBytes - bytes.size()) {
            // With a limit of 10 and 8 bytes held, a chunk of 3 exceeds the remaining 2 and is
            // reported as 11.
            error = FileError::TooLarge(path, bytes.size() + static_cast<size_t>(n), maxBytes);
            break;
        }
        // Appending only what fits keeps the size at or below maxBytes, so the subtraction above
        // cannot wrap around.
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    // A failed read hands back no partial content.
    if (error) bytes.clear();
    return error;
}

std::optional<FileError> FileIo::WriteAtomic(const std::string& path, const uint8_t* data,
                                             size_t size) {
    // The temporary name is fixed for each target, so writes to the same path must not overlap.
    const std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return FileError::Io(Describe("cannot open", temp, errno));
    std::optional<FileError> error;
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = FileError::Io(Describe("cannot write", temp, errno));
            break;
        }
        // A write may accept fewer bytes than asked; the loop continues from where it stopped.
        written += static_cast<size_t>(n);
    }
    if (!error && ::fsync(fd) != 0) error = FileError::Io(Describe("cannot sync", temp, errno));
    // The descriptor is closed even after an earlier error, but the first error is the one kept.
    if (::close(fd) != 0 && !error) error = FileError::Io(Describe("cannot close", temp, errno));
    if (!error && std::rename(temp.c_str(), path.c_str()) != 0)
        error = FileError::Io(Describe("cannot replace", path, errno));
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk only with its folder.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder is not reported, since the new file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    platform::WebStorage::Sync();
    return std::nullopt;
}

}  // namespace vantu
