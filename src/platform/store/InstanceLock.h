#pragma once
// One running copy of the game per data folder: two copies would write the same save and
// store. The lock is an advisory lock on a file in the folder, so the system drops it when
// the holder exits or crashes and a stale file never blocks a start.
#include <filesystem>
#include <string>

namespace platform {

class InstanceLock {
public:
    static constexpr const char* kFileName = "tumblix.lock";

    enum class State {
        Held,         // this object holds the folder
        HeldByOther,  // another copy of the game runs on the folder
        Unavailable,  // the lock file cannot be made (an unwritable folder); nothing to guard
    };

    // Tries once to take the folder's lock.
    explicit InstanceLock(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return _state; }
    // Why the lock is not held; empty when it is.
    const std::string& message() const { return _message; }

    // For the program: takes the lock of `folder` for the rest of the process (a lock this
    // process already holds counts as taken). False, with the text for the player in
    // `error`, only when another copy runs; an unavailable lock is logged and lets the
    // game start.
    static bool AcquireForProcess(const std::filesystem::path& folder, std::string& error);

private:
    int _fd = -1;
    State _state = State::Unavailable;
    std::string _message;
};

}  // namespace platform
