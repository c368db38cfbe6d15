#pragma once
// An engine audio source: plays one clip on a mixer voice with gain, pitch and loop.
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace platform {

class AudioSource : public ComponentT<AudioSource> {
public:
    static constexpr const char* kTypeName = "AudioSource";

    AudioSource() = default;
    // A copy shares the settings, never the voice.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    void Reflect(FieldVisitor& v) override;
    void OnDisable() override;
    void OnDestroy() override;

    const AudioClipPtr& clip() const { return _clip; }
    // Takes effect at the next Play.
    void SetClip(AudioClipPtr clip) { _clip = std::move(clip); }
    float volume() const { return _volume; }
    void SetVolume(float volume);
    float pitch() const { return _pitch; }
    void SetPitch(float pitch);
    bool loop() const { return _loop; }
    void SetLoop(bool loop);

    // Restarts the clip from its beginning.
    void Play();
    void Stop();
    bool isPlaying() const;
    // The current play ended by itself.
    bool hasFinished() const;
    // Seconds into the clip; 0 until the output has rendered some of it.
    float time() const;

private:
    void ReleaseVoice();

    AudioClipPtr _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _loop = false;
    int _voice = -1;
    bool _noVoiceLogged = false;
};

}  // namespace platform
