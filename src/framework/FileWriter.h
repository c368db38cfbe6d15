#pragma once
// Queue of whole-file writes, one in flight, written in queue order off the main thread.
// Completions, the removal from the queue and the start of the next write happen on the
// main thread (through MainThread::Post), so the queue needs no lock.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileError.h"
#include "platform/store/BackgroundWorker.h"

namespace vantu {

class FileWriter {
public:
    using Completion = std::function<void(const std::optional<FileError>& error)>;

    struct Item {
        std::string path;
        std::vector<uint8_t> bytes;
        Completion onComplete;
    };

    explicit FileWriter(
        platform::BackgroundWorker::Mode mode = platform::BackgroundWorker::DefaultMode());
    // Writes whatever is still queued before going away, so a save made just before
    // quitting reaches the disk.
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void SaveAsync(const std::string& path, std::vector<uint8_t> bytes,
                   Completion onComplete = nullptr);
    void SaveAsync(const std::string& path, const std::string& text,
                   Completion onComplete = nullptr);
    // Reads the whole file off the main thread; the callback runs on the main thread.
    static void LoadBinaryAsync(
        const std::string& path,
        std::function<void(std::vector<uint8_t> bytes, const std::optional<FileError>& error)>
            onComplete);

    // Blocks until every queued write has finished, running their completions here.
    void Flush();
    size_t QueuedCount() const;

private:
    struct State;
    void StartHead();

    std::shared_ptr<State> _state;
    std::unique_ptr<platform::BackgroundWorker> _worker;
};

}  // namespace vantu
