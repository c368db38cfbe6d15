/*
 * Runs queued file writes one at a time on a worker, with the queue itself touched only on the
 * main thread. SaveAsync appends an item and starts it if the queue was empty; StartHead submits
 * the head, and its posted completion pops it, reports the result and starts the next. Flush does
 * the same work synchronously, and the destructor relies on it. The identity of the current Flight
 * tells a late completion whether its item was already handled.
 */
#include "framework/FileWriter.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "framework/FileIo.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

namespace vantu {

// The result of the write in flight, shared between the worker and the main thread.
struct Flight {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<FileError> error;
};

struct FileWriter::State {
    std::deque<Item> queue;
    std::shared_ptr<Flight> flight;  // set while the head item is being written
};

namespace {

// A std::exception from the callback is logged here, so the caller can carry on with the next
// queued write.
void Complete(FileWriter::Completion& onComplete, const std::optional<FileError>& error) {
    if (!onComplete) return;
    try {
        onComplete(error);
    } catch (const std::exception& e) {
        platform::Log::Exception(e, "FileWriter completion");
    }
}

}  // namespace

FileWriter::FileWriter(platform::BackgroundWorker::Mode mode)
    : _state(std::make_shared<State>()),
      _worker(std::make_unique<platform::BackgroundWorker>(mode)) {}

FileWriter::~FileWriter() { Flush(); }

void FileWriter::SaveAsync(const std::string& path, std::vector<uint8_t> bytes,
                           Completion onComplete) {
    _state->queue.push_back(Item{path, std::move(bytes), std::move(onComplete)});
    // A size of one means the queue was empty before; otherwise the completion of the item ahead
    // starts this one.
    if (_state->queue.size() == 1) StartHead();
}

void FileWriter::SaveAsync(const std::string& path, const std::string& text,
                           Completion onComplete) {
    SaveAsync(path, std::vector<uint8_t>(text.begin(), text.end()), std::move(onComplete));
}

size_t FileWriter::QueuedCount() const { return _state->queue.size(); }

void FileWriter::StartHead() {
    auto flight = std::make_shared<Flight>();
    _state->flight = flight;
    // Adding to the back of a deque does not move its elements, so pointers into the head survive
    // further SaveAsync calls.
    Item& head = _state->queue.front();
    // The worker reads the head's bytes; they stay put until the completion pops the item.
    const std::string* path = &head.path;
    const std::vector<uint8_t>* bytes = &head.bytes;
    // A weak pointer lets a completion that runs after the writer's destruction notice this and
    // return before it touches the writer.
    std::weak_ptr<State> weak = _state;
    _worker->Submit([flight, path, bytes, weak, this] {
        std::optional<FileError> error = FileIo::WriteAtomic(*path, *bytes);
        {
            std::lock_guard<std::mutex> lock(flight->mutex);
            flight->finished = true;
            flight->error = std::move(error);
        }
        flight->done.notify_all();
        platform::MainThread::Post([flight, weak, this] {
            auto state = weak.lock();
            // Flush may already have finished this item on the main thread.
            if (!state || state->flight != flight) return;
            state->flight.reset();
            // The item is popped before its callback runs, so a SaveAsync from inside the callback
            // sees the queue without it.
            Item item = std::move(state->queue.front());
            state->queue.pop_front();
            Complete(item.onComplete, flight->error);
            // The callback may have queued and started a write itself; the flight check prevents
            // starting the head twice.
            if (!state->queue.empty() && !state->flight) StartHead();
        });
    });
}

void FileWriter::Flush() {
    State& s = *_state;
    // Items added by completions during the flush are handled too, since the queue is tested again
    // on each round.
    while (!s.queue.empty()) {
        if (s.flight) {
            // Taking the flight out of the state makes the completion already posted, or still to
            // be posted, find a mismatch and do nothing.
            std::shared_ptr<Flight> flight = std::move(s.flight);
            std::optional<FileError> error;
            {
                std::unique_lock<std::mutex> lock(flight->mutex);
                // The condition also covers a write that finished before the wait began, and
                // spurious wake-ups.
                flight->done.wait(lock, [&] { return flight->finished; });
                error = flight->error;
            }
            Item item = std::move(s.queue.front());
            s.queue.pop_front();
            Complete(item.onComplete, error);
        } else {
            // Not yet given to the worker, so it is written right here on the calling thread.
            Item item = std::move(s.queue.front());
            s.queue.pop_front();
            Complete(item.onComplete, FileIo::WriteAtomic(item.path, item.bytes));
        }
    }
}

void FileWriter::LoadBinaryAsync(
    const std::string& path,
    std::function<void(std::vector<uint8_t>, const std::optional<FileError>&)> onComplete) {
    // One shared reader thread; reads are rare and independent of the write queues.
    static platform::BackgroundWorker reader;
    reader.Submit([path, onComplete = std::move(onComplete)] {
        // Shared so that copying the posted callback does not copy the file's content. After a
        // failed read the vector is empty and the error is set.
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        std::optional<FileError> error = FileIo::ReadAll(path, *bytes);
        platform::MainThread::Post([bytes, error, onComplete] {
            if (onComplete) onComplete(std::move(*bytes), error);
        });
    });
}

}  // namespace vantu
