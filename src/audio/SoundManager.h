#pragma once
// The game's sampled sounds: music on two cross-fading channels, effects on a small pool
// of channels, clips loaded by name in the background into a bounded cache. Levels are
// decibels (0 full scale, silenceDb silent) and every level change is a fade in dB/s.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/Channel.h"
#include "audio/ClipManager.h"
#include "platform/core/Component.h"

namespace vantu {

class SoundManager : public platform::ComponentT<SoundManager> {
public:
    static constexpr const char* kTypeName = "SoundManager";
    // PlaySe's result when nothing is played.
    static constexpr int kNoChannel = -2147483647;
    // The overlap that turns a music request into a reservation.
    static constexpr float OverlapDurationUntilEnd = -std::numeric_limits<float>::infinity();

    SoundManager() = default;
    // A copy takes the tuning only; it builds its own channels when it wakes.
    SoundManager(const SoundManager& other);
    ~SoundManager() override;

    // Tuning.
    int seChannelCount = 4;
    float masterVolume = 0.0f;
    float bgmVolume = 0.0f;
    float seVolume = 0.0f;
    bool muted = false;
    std::string assetRootPath = "Sounds";
    float silenceDb = -80.0f;
    int clipCacheSize = 32;
    bool autoUpdate = true;

    std::vector<std::unique_ptr<Channel>> seChannels;
    std::unique_ptr<Channel> bgmChannels[2];
    int nextBgmChannelIndex = 0;
    std::unique_ptr<vantu::ClipManager> clipManager;
    bool bgmReserved = false;

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    int UpdateOrder() const override { return 100; }
    void Update() override;

    int PlaySe(const std::string& name, float volume = 0.0f, bool loop = false,
               bool stopSame = true, float pitch = 1.0f, float delay = 0.0f,
               bool useNativeAudio = false);
    void PlayBgm(const std::string& name, float volume = 0.0f, bool loop = true,
                 float fadeOutDuration = 0.5f, float fadeInDuration = 0.0f,
                 float overlapDuration = 0.0f, bool ignoreSame = true);
    void ReserveBgm(const std::string& name, float volume = 0.0f, bool loop = true,
                    float fadeInDuration = 0.0f, bool ignoreSame = true);
    void StopBgm(float fadeDuration = 0.5f);
    void StopSe(int channelIndex, float fadeDuration = 0.0f);
    void StopSe(const std::string& name, float fadeDuration = 0.0f);
    void StopAllLoopSe();
    void StopAllSe();
    void StopAll(bool immediately = false);
    void SetSeVolume(int channelIndex, float volumeDb);
    void SetSePitch(int channelIndex, float pitch);

    bool SePlaying(const std::string& name) const;
    bool BgmPlaying() const;
    bool BgmLooping() const;
    // Empty when no music is current.
    std::string BgmName() const;
    bool IsClipLoading(const std::string& name) const;
    bool IsAnyClipLoading(const std::vector<std::string>& names) const;
    void Preload(const std::string& name, bool useNativeAudio = false);
    void Preload(const std::vector<std::string>& names, bool useNativeAudio = false);
    void UnloadUnused();
    void ManualUpdate(float deltaTime);

    float MasterVolume() const { return masterVolume; }
    void SetMasterVolume(float db) { masterVolume = db; }
    bool Muted() const { return muted; }
    void SetMuted(bool value) { muted = value; }
    float SeVolume() const { return seVolume; }
    void SetSeVolume(float db) { seVolume = db; }
    float BgmVolume() const { return bgmVolume; }
    void SetBgmVolume(float db) { bgmVolume = db; }

    static float ToDecibel(float value);
    static float FromDecibel(float decibel);

private:
    bool Ready() const { return clipManager != nullptr; }
    // Steps 1 to 5 of a music switch, without the mute test.
    void SwitchBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                   float fadeInDuration, float overlapDuration, bool ignoreSame);
    Channel* CurrentBgm() const { return bgmChannels[1 - nextBgmChannelIndex].get(); }
    bool _nativeInitialized = false;
};

}  // namespace vantu
