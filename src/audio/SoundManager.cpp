/*
 * Chooses a channel for each requested sound and drives channels and clips from ManualUpdate.
 * Effects go to a pool, where PlaySe picks the slot; music alternates between two channels, where
 * SwitchBgm fades the current one, starts the other and swaps their roles. Awake has to run first:
 * until it has made clipManager, requests do nothing. Mute and the silence test act when a sound
 * is requested, while volume changes reach playing sounds at the next ManualUpdate.
 */
#include "audio/SoundManager.h"

#include <cmath>

#include "platform/audio/NativeAudio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace vantu {

// The channels and clipManager keep their defaults, so the copy is not Ready until its own Awake.
// A new tuning field has to be added here and in Reflect.
SoundManager::SoundManager(const SoundManager& o)
    : platform::ComponentT<SoundManager>(o),
      seChannelCount(o.seChannelCount),
      masterVolume(o.masterVolume),
      bgmVolume(o.bgmVolume),
      seVolume(o.seVolume),
      muted(o.muted),
      assetRootPath(o.assetRootPath),
      silenceDb(o.silenceDb),
      clipCacheSize(o.clipCacheSize),
      autoUpdate(o.autoUpdate) {}

SoundManager::~SoundManager() { OnDestroy(); }

void SoundManager::Reflect(platform::FieldVisitor& v) {
    v("seChannelCount", seChannelCount);
    v("masterVolume", masterVolume);
    v("bgmVolume", bgmVolume);
    v("seVolume", seVolume);
    v("muted", muted);
    v("assetRootPath", assetRootPath);
    v("silenceDb", silenceDb);
    v("clipCacheSize", clipCacheSize);
    v("autoUpdate", autoUpdate);
}

void SoundManager::Awake() {
    if (Ready()) return;
    platform::NativeAudio::Initialize();
    _nativeInitialized = true;
    platform::GameObject* g = gameObject();
    for (int i = 0; i < 2; ++i)
        bgmChannels[i] = std::make_unique<Channel>(g, "BgmChannel" + std::to_string(i));
    // The channel count and, below, the cache size are read here; changing these fields later has
    // no effect.
    for (int i = 0; i < seChannelCount; ++i)
        seChannels.push_back(std::make_unique<Channel>(g, "SeChannel" + std::to_string(i)));
    clipManager = std::make_unique<vantu::ClipManager>(assetRootPath, clipCacheSize);
}

void SoundManager::OnDestroy() {
    // Channels stop their voices and give back their clips, so they go before the cache; clips
    // unload their native copies, so they go before the native player.
    for (auto& c : bgmChannels) c.reset();
    seChannels.clear();
    clipManager.reset();
    if (_nativeInitialized) platform::NativeAudio::Dispose();
    _nativeInitialized = false;
}

void SoundManager::Update() {
    if (autoUpdate) ManualUpdate(platform::Time::unscaledDeltaTime());
}

void SoundManager::ManualUpdate(float dt) {
    if (!Ready()) return;
    // Clips come first, so a load that has finished can be played in the same update.
    clipManager->ManualUpdate(dt);
    for (auto& c : seChannels) c->ManualUpdate(dt, masterVolume + seVolume, silenceDb);
    for (auto& c : bgmChannels) c->ManualUpdate(dt, masterVolume + bgmVolume, silenceDb);
    if (bgmReserved && !bgmChannels[nextBgmChannelIndex]->Busy()) {
        // After the switch nextBgmChannelIndex names the outgoing channel; the other one holds the
        // reserved music, which starts at the next update.
        bgmChannels[1 - nextBgmChannelIndex]->paused = false;
        bgmReserved = false;
    }
}

int SoundManager::PlaySe(const std::string& name, float volume, bool loop, bool stopSame,
                         float pitch, float delay, bool useNativeAudio) {
    // Decibels add up: -6, -10 and -70 make -86, which is below a silence level of -80, so nothing
    // is played.
    if (!Ready() || muted || masterVolume + seVolume + volume <= silenceDb) return kNoChannel;
    int same = -1, idle = -1, soonest = -1;
    double soonestEnd = Channel::kNever;
    for (int i = 0; i < int(seChannels.size()); ++i) {
        Channel& c = *seChannels[size_t(i)];
        if (c.Busy()) {
            if (stopSame && c.ClipName() == name) {
                c.StopImmediately();
                same = i;
                break;
            }
            // A loop ends at kNever and fails this strict test, so it is not cut off for a sound
            // of another name. Of the ends 12, 9 and 15, the 9 is picked.
            if (c.EstimatedEndTime < soonestEnd) {
                soonestEnd = c.EstimatedEndTime;
                soonest = i;
            }
        } else if (idle < 0) {
            idle = i;
        }
    }
    int chosen = same >= 0 ? same : idle >= 0 ? idle : soonest;
    if (chosen < 0) return kNoChannel;
    Clip* clip = clipManager->Load(name, useNativeAudio);
    seChannels[size_t(chosen)]->RequestPlay(clip, volume, seVolume + masterVolume, loop, pitch,
                                            delay, 0.0f, false, silenceDb, useNativeAudio);
    return chosen;
}

void SoundManager::PlayBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
    if (!Ready() || muted || masterVolume + bgmVolume + volume <= silenceDb) return;
    SwitchBgm(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration, ignoreSame);
}

void SoundManager::SwitchBgm(const std::string& name, float volume, bool loop,
                             float fadeOutDuration, float fadeInDuration, float overlapDuration,
                             bool ignoreSame) {
    if (!Ready()) return;
    if (ignoreSame && name == BgmName()) return;
    // A reservation leaves the current music alone; the new one waits paused until ManualUpdate
    // sees the other channel idle.
    if (std::isinf(overlapDuration) && overlapDuration < 0.0f) {
        bgmReserved = true;
        overlapDuration = 0.0f;
        fadeOutDuration = 0.0f;
    } else {
        bgmReserved = false;
        Channel& current = *CurrentBgm();
        if (current.Busy()) {
            current.FadeOut(fadeOutDuration, silenceDb);
        } else {
            fadeOutDuration = 0.0f;
            // With nothing to overlap, a positive value is dropped; a negative one is kept as a
            // gap, so -1 still waits 1 s.
            if (overlapDuration > 0.0f) overlapDuration = 0.0f;
        }
    }
    if (!name.empty()) {
        Clip* clip = clipManager->Load(name, false);
        // A fade-out of 0.5 s with an overlap of 0.2 s starts the new music after 0.3 s.
        bgmChannels[nextBgmChannelIndex]->RequestPlay(
            clip, volume, bgmVolume + masterVolume, loop, 1.0f, fadeOutDuration - overlapDuration,
            fadeInDuration, bgmReserved, silenceDb, false);
    }
    // From here on the requested channel is CurrentBgm, and the old one is reused by the next
    // switch.
    nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

void SoundManager::ReserveBgm(const std::string& name, float volume, bool loop,
                              float fadeInDuration, bool ignoreSame) {
    if (!Ready() || muted || masterVolume + bgmVolume + volume <= silenceDb) return;
    SwitchBgm(name, volume, loop, 0.0f, fadeInDuration, OverlapDurationUntilEnd, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
    // Calls SwitchBgm directly, so music can also be stopped while muted.
    SwitchBgm("", 0.0f, false, fadeDuration, 0.0f, 0.0f, false);
}

void SoundManager::StopSe(int channelIndex, float fadeDuration) {
    if (!Ready() || channelIndex < 0 || channelIndex >= int(seChannels.size())) return;
    seChannels[size_t(channelIndex)]->FadeOut(fadeDuration, silenceDb);
}

void SoundManager::StopSe(const std::string& name, float fadeDuration) {
    for (auto& c : seChannels)
        if (c->Clip && c->ClipName() == name) c->FadeOut(fadeDuration, silenceDb);
}

void SoundManager::StopAllLoopSe() {
    for (auto& c : seChannels)
        if (c->Looping()) c->StopImmediately();
}

void SoundManager::StopAllSe() {
    for (auto& c : seChannels) c->StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
    // Even a duration of 0 takes effect only in a later ManualUpdate, whereas the effects stop
    // now.
    StopBgm(immediately ? 0.0f : 0.5f);
    StopAllSe();
}

void SoundManager::SetSeVolume(int channelIndex, float volumeDb) {
    if (!Ready() || channelIndex < 0 || channelIndex >= int(seChannels.size())) return;
    Channel& c = *seChannels[size_t(channelIndex)];
    // Ends a running fade, which would otherwise move the new level away again. BaseVolume is set
    // for a later FadeOut to measure from.
    c.fadeSpeed = 0.0f;
    c.fadedVolume = volumeDb;
    c.BaseVolume = volumeDb;
}

void SoundManager::SetSePitch(int channelIndex, float pitch) {
    if (!Ready() || channelIndex < 0 || channelIndex >= int(seChannels.size())) return;
    Channel& c = *seChannels[size_t(channelIndex)];
    if (c.source) c.source->SetPitch(pitch);
}

bool SoundManager::SePlaying(const std::string& name) const {
    for (auto& c : seChannels)
        if (c->Clip && c->ClipName() == name) return true;
    return false;
}

bool SoundManager::BgmPlaying() const {
    return Ready() && (bgmChannels[0]->Playing || bgmChannels[1]->Playing);
}

bool SoundManager::BgmLooping() const {
    return Ready() && CurrentBgm()->Playing && CurrentBgm()->Looping();
}

std::string SoundManager::BgmName() const { return Ready() ? CurrentBgm()->ClipName() : ""; }

bool SoundManager::IsClipLoading(const std::string& name) const {
    return Ready() && clipManager->IsLoading(name);
}

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
    for (const auto& n : names)
        if (IsClipLoading(n)) return true;
    return false;
}

void SoundManager::Preload(const std::string& name, bool useNativeAudio) {
    // Takes no reference, so the clip can be evicted once it has loaded.
    if (Ready()) clipManager->Load(name, useNativeAudio);
}

void SoundManager::Preload(const std::vector<std::string>& names, bool useNativeAudio) {
    for (const auto& n : names) Preload(n, useNativeAudio);
}

void SoundManager::UnloadUnused() {
    if (Ready()) clipManager->UnloadUnused();
}

float SoundManager::ToDecibel(float value) {
    // 0.5 gives about -6.02 dB. Zero and below have no finite logarithm and get a finite floor,
    // which FromDecibel turns into 0.
    return value > 0.0f ? 20.0f * std::log10(value) : -3.4028235e38f;
}

float SoundManager::FromDecibel(float decibel) { return std::pow(10.0f, decibel / 20.0f); }

}  // namespace vantu
