/*
 * Turns a background load into either a sound or an error text, polled from ManualUpdate.
 * Loading() is false once either is set, so the outcome is taken and logged once.
 */
#include "audio/Clip.h"

#include "platform/core/Log.h"

namespace vantu {

Clip::Clip(std::string name, std::shared_ptr<platform::ClipLoadRequest> request)
    : loadRequest(std::move(request)), _name(std::move(name)) {}

Clip::~Clip() { Dispose(); }

void Clip::ManualUpdate(float deltaTime) {
    (void)deltaTime;
    using Status = platform::ClipLoadRequest::Status;
    if (Loading() && loadRequest && loadRequest->isDone()) {
        switch (loadRequest->status()) {
            case Status::Loaded:
                _audioClip = loadRequest->clip();
                break;
            case Status::WrongType:
                _exception = "the asset is not AudioClip type=" + loadRequest->assetType();
                platform::Log::Exception(*_exception);
                break;
            case Status::Failed:
                platform::Log::Warning("sound file " + loadRequest->resourcePath() +
                                       " is unreadable: " + loadRequest->error());
                // The shared branch sets _exception, without which the clip would count as loading
                // for good.
                [[fallthrough]];
            default:
                _exception = "can't load asset name=" + _name;
                platform::Log::Exception(*_exception);
                break;
        }
    }
    // Tries again each update, since the sound or the native player may not have been ready
    // before.
    if (useNativeAudio) WantNative();
}

void Clip::WantNative() {
    useNativeAudio = true;
    if (_audioClip && !nativeAudioPointer.IsValid() && platform::NativeAudio::IsInitialized())
        nativeAudioPointer = platform::NativeAudio::Load(_audioClip);
}

void Clip::Dispose() {
    if (nativeAudioPointer.IsValid()) platform::NativeAudio::Unload(nativeAudioPointer);
    // Cleared so that the destructor does not unload the copy again after an explicit Dispose.
    nativeAudioPointer = {};
    _audioClip.reset();
    loadRequest.reset();
}

}  // namespace vantu
