/*
 * Keeps volume, pitch and loop as component settings and forwards them to a mixer voice that is
 * taken on the first Play and held until the component is destroyed. Stopping or disabling leaves
 * the voice acquired, so a later Play reuses it. Queries, Stop and the release check that the
 * audio system is started, because asking for the mixer would otherwise start a headless one.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"

namespace platform {

AudioSource::AudioSource(const AudioSource& other)
    : ComponentT<AudioSource>(other),
      _clip(other._clip),
      _volume(other._volume),
      _pitch(other._pitch),
      _loop(other._loop) {}

AudioSource::~AudioSource() { ReleaseVoice(); }

void AudioSource::Reflect(FieldVisitor& v) {
    v("volume", _volume);
    v("pitch", _pitch);
    v("loop", _loop);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { ReleaseVoice(); }

// Runs from both OnDestroy and the destructor; setting _voice to -1 makes the second call
// harmless.
void AudioSource::ReleaseVoice() {
    if (_voice >= 0 && AudioSystem::started()) AudioSystem::Mixer().ReleaseVoice(_voice);
    _voice = -1;
}

void AudioSource::SetVolume(float volume) {
    _volume = volume;
    // Without a voice the value is only stored, and Play hands it over later.
    if (_voice >= 0) AudioSystem::Mixer().SetGain(_voice, _volume);
}

void AudioSource::SetPitch(float pitch) {
    _pitch = pitch;
    if (_voice >= 0) AudioSystem::Mixer().SetPitch(_voice, _pitch);
}

void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    if (_voice >= 0) AudioSystem::Mixer().SetLoop(_voice, _loop);
}

void AudioSource::Play() {
    if (!_clip) return;
    AudioMixer& m = AudioSystem::Mixer();
    if (_voice < 0) _voice = m.AcquireVoice(false);
    if (_voice < 0) {
        // The flag is not reset, so a source that keeps failing warns once.
        if (!_noVoiceLogged) Log::Warning("AudioSource: no free voice, sound not played");
        _noVoiceLogged = true;
        return;
    }
    m.Play(_voice, _clip, _volume, _pitch, _loop);
}

void AudioSource::Stop() {
    if (_voice >= 0 && AudioSystem::started()) AudioSystem::Mixer().Stop(_voice);
}

bool AudioSource::isPlaying() const {
    return _voice >= 0 && AudioSystem::started() && AudioSystem::Mixer().IsPlaying(_voice);
}

bool AudioSource::hasFinished() const {
    return _voice >= 0 && AudioSystem::started() && AudioSystem::Mixer().HasFinished(_voice);
}

float AudioSource::time() const {
    return _voice >= 0 && AudioSystem::started() ? AudioSystem::Mixer().PlayPosition(_voice) : 0.0f;
}

}  // namespace platform
