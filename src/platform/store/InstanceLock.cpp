#include "platform/store/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/core/Log.h"

#if defined(__EMSCRIPTEN__)
// No file locks in the page's memory file system. The page itself holds the browser's lock
// on the stored folder before it starts the game (web/shell.html), so a second tab never
// gets this far.
#define TUMBLIX_NO_FILE_LOCKS 1
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(TUMBLIX_NO_FILE_LOCKS)

InstanceLock::InstanceLock(const std::filesystem::path&) : _state(State::Held) {}
InstanceLock::~InstanceLock() = default;

#else

namespace {

std::string ReadHolder(int fd) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof(buf) - 1, 0);
    if (n <= 0) return "";
    std::string pid(buf, static_cast<size_t>(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.find_first_not_of("0123456789") == std::string::npos ? pid : "";
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kFileName;
    _fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (_fd < 0) {
        _message = "cannot make the lock file " + file.string() + ": " + std::strerror(errno);
        return;
    }
    if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            _state = State::HeldByOther;
            const std::string pid = ReadHolder(_fd);
            _message = "Tumblix is already running with the data folder " + folder.string() +
                       (pid.empty() ? "" : " (process " + pid + ")");
        } else {
            _message = "cannot lock " + file.string() + ": " + std::strerror(err);
        }
        ::close(_fd);
        _fd = -1;
        return;
    }
    _state = State::Held;
    // The process id is only for the message a second copy shows.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(_fd, 0) != 0 || ::pwrite(_fd, pid.data(), pid.size(), 0) < 0)
        Log::Warning("InstanceLock: cannot write the process id to " + file.string());
}

InstanceLock::~InstanceLock() {
    // Closing drops the lock; the file stays, as removing it could race a starting copy.
    if (_fd >= 0) ::close(_fd);
}

#endif

bool InstanceLock::AcquireForProcess(const std::filesystem::path& folder, std::string& error) {
    static std::unique_ptr<InstanceLock> held;
    static std::filesystem::path heldFolder;
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
    if (ec) canonical = folder;
    if (held && heldFolder == canonical) return true;
    auto lock = std::make_unique<InstanceLock>(canonical);
    switch (lock->state()) {
        case State::Held:
            held = std::move(lock);
            heldFolder = canonical;
            return true;
        case State::HeldByOther:
            error = lock->message();
            return false;
        case State::Unavailable:
            Log::Warning("InstanceLock: " + lock->message() + "; starting without the lock");
            return true;
    }
    return true;
}

}  // namespace platform
