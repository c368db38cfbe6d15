/*
 * Plays one sound at a time through an engine source or a low-latency voice. RequestPlay takes a
 * reference on the clip and records level, fade and delay. ManualUpdate then has to run regularly:
 * it counts the delay down, starts the sound once its clip is loaded, moves the fade and notices
 * the end. StopImmediately is the common exit that gives the reference back. Levels stay in
 * decibels and become linear gain only when handed to a player.
 */
#include "audio/Channel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace vantu {
namespace {
float Gain(float db) { return std::pow(10.0f, db / 20.0f); }
}  // namespace

Channel::Channel(platform::GameObject* parent, const std::string& name) {
    platform::GameObject* g = parent->CreateChild(name);
    source = g->GetComponent<platform::AudioSource>();
    if (!source) source = g->AddComponent<platform::AudioSource>();
    _object = platform::ObjectHandle(g);
}

Channel::~Channel() { Dispose(); }

void Channel::RequestPlay(vantu::Clip* clip, float baseVolume, float volumeModifier, bool loop,
                          float pitch, float delay_, float fadeDuration, bool startWithPaused,
                          float silenceDb, bool useNativeAudio_) {
    // A clip whose load failed is turned down before the stop, so the current sound goes on.
    if (!clip || clip->Exception()) return;
    StopImmediately();
    BaseVolume = Volume = baseVolume;
    if (source) {
        source->SetLoop(loop);
        source->SetPitch(pitch);
    }
    Clip = clip;
    Clip->Refer();
    playRequested = true;
    if (fadeDuration == 0.0f) {
        fadeSpeed = 0.0f;
        fadedVolume = baseVolume;
    } else {
        // From -80 to 0 dB in 2 s gives 40 dB/s.
        fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
        fadedVolume = silenceDb;
    }
    if (source) source->SetVolume(Gain(fadedVolume + volumeModifier));
    delay = delay_;
    paused = startWithPaused;
    useNativeAudio = useNativeAudio_;
    // The zero step starts a loaded clip at once when there is no delay and no pause.
    ManualUpdate(0.0f, volumeModifier, silenceDb);
    EstimatedEndTime =
        loop ? kNever : double(platform::Time::realtimeSinceStartup()) + double(clip->Length());
}

void Channel::ManualUpdate(float dt, float volumeModifier, float silenceDb) {
    if (paused) return;
    if (playRequested) TryPlay(dt);
    if (!Playing) return;
    if (fadeSpeed != 0.0f) {
        // An instant fade must not turn into inf * 0 on a zero time step.
        float next = std::isinf(fadeSpeed) ? (fadeSpeed < 0.0f ? silenceDb : 0.0f)
                                           : fadedVolume + fadeSpeed * dt;
        // std::clamp needs its bounds in order, so silenceDb must not be above 0.
        fadedVolume = std::clamp(next, silenceDb, 0.0f);
        if (fadeSpeed < 0.0f && fadedVolume <= silenceDb) {
            StopImmediately();
            return;
        }
    }
    UpdateVolume(volumeModifier);
}

void Channel::TryPlay(float dt) {
    float before = delay;
    delay -= dt;
    // Tests the delay from before this step, so the sound starts on the update after the one that
    // used it up.
    if (before > 0.0f) return;
    // playRequested stays set while the clip loads, so each update tries again.
    if (!Clip || Clip->Loading()) return;
    playRequested = false;
    if (!Clip->AudioClip()) return;  // the load failed: keep the clip, play nothing
    if (useNativeAudio) {
        platform::NativeSource free = platform::NativeAudio::GetFreeSource();
        if (free.IsValid() && Clip->nativeAudioPointer.IsValid()) {
            // The source already holds the gain with the volume modifier, which is not passed in
            // here.
            float gain = source ? source->volume() : Gain(Volume);
            nativeSource = platform::NativeAudio::Play(free, Clip->nativeAudioPointer, gain);
            if (nativeSource.IsValid()) {
                Playing = true;
                return;
            }
        }
    }
    // UpdateVolume and StopImmediately choose the player by this handle, so it must be invalid
    // when the engine source plays.
    nativeSource = {};
    if (!source) return;
    source->SetClip(Clip->AudioClip());
    source->Play();
    Playing = true;
}

// A player may show no progress just after the start, so it counts as ended only if
// actuallyStarted was set or it reports having finished.
void Channel::UpdateVolume(float volumeModifier) {
    if (nativeSource.IsValid()) {
        float t = platform::NativeAudio::GetPlaybackTime(nativeSource);
        if (t > 0.0f)
            ApplyLevel(volumeModifier, t);
        else if (actuallyStarted || platform::NativeAudio::HasFinished(nativeSource))
            StopImmediately();
        return;
    }
    if (!source) return;
    if (source->isPlaying())
        ApplyLevel(volumeModifier, source->time());
    else if (actuallyStarted || source->hasFinished())
        // A clip shorter than a frame may end before its position was ever seen moving.
        StopImmediately();
}

void Channel::ApplyLevel(float volumeModifier, float playbackTime) {
    float level = fadedVolume + volumeModifier;
    if (level != Volume) {
        Volume = level;
        if (nativeSource.IsValid())
            platform::NativeAudio::SetVolume(nativeSource, Gain(level));
        else if (source)
            source->SetVolume(Gain(level));
    }
    if (!actuallyStarted && playbackTime != 0.0f) actuallyStarted = true;
}

void Channel::StopImmediately() {
    if (nativeSource.IsValid())
        platform::NativeAudio::Stop(nativeSource);
    else if (source && _object)
        source->Stop();
    nativeSource = {};
    if (Clip) Clip->Release();
    Clip = nullptr;
    playRequested = false;
    actuallyStarted = false;
    Playing = false;
}

void Channel::FadeOut(float duration, float silenceDb) {
    // Always downwards, so a sound requested below the silence level still stops.
    float drop = std::min(silenceDb - BaseVolume, 0.0f);
    // With BaseVolume -10, silence -80 and 0.5 s this is -140 dB/s. Without a duration or a drop
    // it is -inf, which stops a playing channel at its next update.
    fadeSpeed =
        duration > 0.0f && drop < 0.0f ? drop / duration : -std::numeric_limits<float>::infinity();
}

void Channel::Dispose() {
    if (!_object) {
        source = nullptr;
        if (Clip) Clip->Release();
        Clip = nullptr;
        Playing = playRequested = false;
        return;
    }
    StopImmediately();
    platform::GameObject* g = _object.Get();
    if (g && !g->destroyed()) {
        if (platform::Scene* s = g->scene()) s->Destroy(g);
    }
    source = nullptr;
    // The destructor calls this again; the empty handle then leads to the short branch above.
    _object = {};
}

}  // namespace vantu
