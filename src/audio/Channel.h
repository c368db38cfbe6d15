#pragma once
// One playing slot of the sound manager: an engine audio source on its own object, or a
// voice of the low-latency player, with a level in decibels that fades at a set speed.
#include <optional>
#include <string>

#include "audio/Clip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NativeAudio.h"
#include "platform/core/GameObject.h"

namespace vantu {

class Channel {
public:
    // The greatest time value: a looping sound never ends by itself.
    static constexpr double kNever = 1.7976931348623157e308;

    // Creates the source object `name` under parent.
    Channel(platform::GameObject* parent, const std::string& name);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool Playing = false;
    vantu::Clip* Clip = nullptr;
    std::optional<std::string> Exception;
    float BaseVolume = 0.0f;
    float Volume = 0.0f;
    double EstimatedEndTime = 0.0;
    bool useNativeAudio = false;
    platform::NativeSource nativeSource;
    platform::AudioSource* source = nullptr;
    bool playRequested = false;
    bool actuallyStarted = false;
    float delay = 0.0f;
    float fadeSpeed = 0.0f;
    float fadedVolume = 0.0f;
    bool paused = false;

    bool Busy() const { return playRequested || Playing; }
    // Empty when no clip is held.
    std::string ClipName() const { return Clip ? Clip->Name() : std::string(); }
    bool Looping() const { return source && source->loop(); }

    void RequestPlay(vantu::Clip* clip, float baseVolume, float volumeModifier, bool loop,
                     float pitch, float delay, float fadeDuration, bool startWithPaused,
                     float silenceDb, bool useNativeAudio);
    void ManualUpdate(float deltaTime, float volumeModifier, float silenceDb);
    void TryPlay(float deltaTime);
    void UpdateVolume(float volumeModifier);
    void StopImmediately();
    // A fading stop over `duration` seconds; 0 stops at the next update.
    void FadeOut(float duration, float silenceDb);
    // Stops, releases the clip and destroys the source object.
    void Dispose();

private:
    void ApplyLevel(float volumeModifier, float playbackTime);
    platform::ObjectHandle _object;
};

}  // namespace vantu
