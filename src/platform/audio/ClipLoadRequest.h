#pragma once
// One pending or finished background clip load, polled from the main thread.
#include <atomic>
#include <string>

#include "platform/audio/AudioClip.h"

namespace platform {

class ClipLoadRequest {
public:
    enum class Status { Pending, Loaded, Missing, WrongType, Failed };

    explicit ClipLoadRequest(std::string resourcePath) : _resourcePath(std::move(resourcePath)) {}

    const std::string& resourcePath() const { return _resourcePath; }
    Status status() const { return _status.load(std::memory_order_acquire); }
    bool isDone() const { return status() != Status::Pending; }
    // Valid once done.
    const AudioClipPtr& clip() const { return _clip; }
    // The kind of asset found when it is not a sound ("TextAsset", "Texture2D").
    const std::string& assetType() const { return _assetType; }
    // Why a sound file could not be decoded.
    const std::string& error() const { return _error; }

    // Loader side: fields first, then the status that publishes them.
    void Finish(Status status, AudioClipPtr clip, std::string assetType, std::string error) {
        _clip = std::move(clip);
        _assetType = std::move(assetType);
        _error = std::move(error);
        _status.store(status, std::memory_order_release);
    }

private:
    std::string _resourcePath;
    std::atomic<Status> _status{Status::Pending};
    AudioClipPtr _clip;
    std::string _assetType;
    std::string _error;
};

}  // namespace platform
