#pragma once
// One sound of the sound manager's cache: its background load, its references from
// channels and, when wanted, its copy in the low-latency player.
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipLoadRequest.h"
#include "platform/audio/NativeAudio.h"

namespace vantu {

class Clip {
public:
    Clip(std::string name, std::shared_ptr<platform::ClipLoadRequest> loadRequest);
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    int referenceCount = 0;
    std::shared_ptr<platform::ClipLoadRequest> loadRequest;
    bool useNativeAudio = false;
    platform::NativeAudioPointer nativeAudioPointer;
    // Its place in the cache's recency list.
    std::list<Clip*>::iterator ListNode;

    const std::string& Name() const { return _name; }
    const std::optional<std::string>& Exception() const { return _exception; }
    const platform::AudioClipPtr& AudioClip() const { return _audioClip; }

    bool Loading() const { return !_audioClip && !_exception; }
    bool Referenced() const { return referenceCount > 0; }
    float Length() const { return _audioClip ? _audioClip->length() : 0.0f; }
    void Refer() { ++referenceCount; }
    void Release() {
        if (referenceCount > 0) --referenceCount;
    }

    // Picks up a finished load; makes the native copy once it is wanted and possible.
    void ManualUpdate(float deltaTime);
    // Marks the clip as wanting a native copy and makes it when the sound is there.
    void WantNative();
    // Releases the loaded sound and its native copy.
    void Dispose();

private:
    std::string _name;
    std::optional<std::string> _exception;
    platform::AudioClipPtr _audioClip;
};

}  // namespace vantu
