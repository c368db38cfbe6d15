/*
 * Queues clip requests and settles each as a decoded sound, another kind of asset, a missing one
 * or a failure. Load only appends to the mutex-guarded queue; Run does the file work outside the
 * lock, on the worker thread or inside Poll. The caller and the queue share each request, whose
 * atomic status tells when its result can be read.
 */
#include "platform/audio/ClipLoader.h"

#include <chrono>

#include "platform/assets/Assets.h"
#include "platform/audio/WavCodec.h"

namespace platform {
namespace {
// What a paced loader spends a frame on, after the first load of the frame.
constexpr std::chrono::milliseconds kPacedSlice{4};
struct OtherKind {
    const char* extension;
    const char* typeName;
};
// Tried in order, so a path with both a .json and a .png is reported as TextAsset.
constexpr OtherKind kOtherKinds[] = {
    {".json", "TextAsset"}, {".txt", "TextAsset"}, {".png", "Texture2D"},
    {".jpg", "Texture2D"},  {".obj", "Mesh"},
};
}  // namespace

ClipLoader::ClipLoader(bool threaded, bool paced)
    : _threaded(threaded), _paced(paced && !threaded) {
    if (_threaded) _thread = std::thread([this] { Worker(); });
}

// The flag is set under the lock so the worker cannot miss it between testing its condition and
// going to sleep. A load already running is completed; requests still queued are not run and stay
// Pending.
ClipLoader::~ClipLoader() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

std::shared_ptr<ClipLoadRequest> ClipLoader::Load(const std::string& resourcePath) {
    auto request = std::make_shared<ClipLoadRequest>(resourcePath);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back(request);
    }
    _wake.notify_one();
    return request;
}

void ClipLoader::Poll() {
    if (_threaded) return;
    if (_paced) {
        if (++_polls == 1) return;
        // The clock is tested after each job, so one load longer than the slice still completes
        // and the rest wait for the next frame.
        const auto end = std::chrono::steady_clock::now() + kPacedSlice;
        do {
            std::shared_ptr<ClipLoadRequest> job;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                if (_queue.empty()) return;
                job = std::move(_queue.front());
                _queue.pop_front();
            }
            Run(*job);
        } while (std::chrono::steady_clock::now() < end);
        return;
    }
    std::deque<std::shared_ptr<ClipLoadRequest>> jobs;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Taking the whole queue at once frees the lock during file work; requests added meanwhile
        // wait for the next Poll.
        jobs.swap(_queue);
    }
    for (auto& j : jobs) Run(*j);
}

void ClipLoader::Worker() {
    for (;;) {
        std::shared_ptr<ClipLoadRequest> job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
            if (_stop) return;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        Run(*job);
    }
}

void ClipLoader::Run(ClipLoadRequest& request) {
    using Status = ClipLoadRequest::Status;
    const std::string& path = request.resourcePath();
    // An exception leaving the worker thread would end the program, so it becomes a Failed result
    // instead.
    try {
        if (auto file = Assets::Resolve(path, {".wav"})) {
            if (file->extension() == ".wav" || file->extension() == ".WAV") {
                WavCodec::Result r = WavCodec::ReadFile(*file, path);
                if (r.clip)
                    request.Finish(Status::Loaded, r.clip, "AudioClip", "");
                else
                    request.Finish(Status::Failed, nullptr, "", r.error);
                return;
            }
        }
        for (const OtherKind& k : kOtherKinds) {
            if (Assets::Resolve(path, {k.extension})) {
                request.Finish(Status::WrongType, nullptr, k.typeName, "");
                return;
            }
        }
        request.Finish(Status::Missing, nullptr, "", "");
    } catch (const std::exception& e) {
        request.Finish(Status::Failed, nullptr, "", e.what());
    }
}

}  // namespace platform
