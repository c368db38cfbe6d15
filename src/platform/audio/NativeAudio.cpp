/*
 * Plays prepared clips on mixer voices taken at the first Initialize and given back at the last
 * Dispose. A caller loads a clip for an id, asks for an idle source and plays the id on it,
 * getting back a source stamped with the mixer's generation for that play. Later calls compare the
 * stamp with the voice's current generation, so a handle to an older play cannot stop or change a
 * newer one. The shared state has no lock, so calls belong on one thread.
 */
#include "platform/audio/NativeAudio.h"

#include <map>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace platform {
namespace {
struct Player {
    int refs = 0;
    std::vector<int> voices;
    std::map<int, AudioClipPtr> copies;
    // Starts at 1 because id 0 means none. Dispose does not reset it, so a pointer from before
    // cannot match a clip loaded later.
    int nextId = 1;
};
Player& P() {
    static Player p;
    return p;
}

// Turns a source's index into the mixer's voice number; -1 for a default source, and for any
// source once Dispose has emptied the list.
int VoiceOf(NativeSource s) {
    Player& p = P();
    if (s.index < 0 || s.index >= int(p.voices.size())) return -1;
    return p.voices[size_t(s.index)];
}

bool Current(NativeSource s, int voice) {
    return voice >= 0 && AudioSystem::Mixer().Generation(voice) == s.generation;
}

// Linear resampling to the output rate, done once at load time.
AudioClipPtr CopyAtRate(const AudioClip& clip, int rate) {
    if (clip.sampleRate() == rate || clip.frames() == 0)
        return std::make_shared<AudioClip>(clip.name(), clip.samples(), clip.channels(),
                                           clip.sampleRate());
    const int ch = clip.channels();
    // Input frames per output frame. From 24000 to 48000 Hz it is 0.5, so 100 frames become 200
    // and output frame 3 reads position 1.5, halfway between input frames 1 and 2.
    const double ratio = double(clip.sampleRate()) / rate;
    const int64_t outFrames = int64_t(double(clip.frames()) / ratio);
    std::vector<float> out(size_t(outFrames) * size_t(ch));
    const float* d = clip.data();
    for (int64_t i = 0; i < outFrames; ++i) {
        double pos = double(i) * ratio;
        int64_t i0 = int64_t(pos);
        // The last output frames can lie past the final input frame: in that example frame 199
        // reads position 99.5, and the clamp makes both neighbours frame 99.
        int64_t i1 = std::min<int64_t>(i0 + 1, clip.frames() - 1);
        float f = float(pos - double(i0));
        for (int c = 0; c < ch; ++c)
            out[size_t(i * ch + c)] = d[i0 * ch + c] + (d[i1 * ch + c] - d[i0 * ch + c]) * f;
    }
    return std::make_shared<AudioClip>(clip.name(), std::move(out), ch, rate);
}
}  // namespace

void NativeAudio::Initialize() {
    Player& p = P();
    if (p.refs++ > 0) return;
    AudioMixer& m = AudioSystem::Mixer();
    // Acquires until the mixer returns -1, so the player takes every reserved voice still free.
    for (int v = m.AcquireVoice(true); v >= 0; v = m.AcquireVoice(true)) p.voices.push_back(v);
}

void NativeAudio::Dispose() {
    Player& p = P();
    if (p.refs == 0 || --p.refs > 0) return;
    if (AudioSystem::started())
        for (int v : p.voices) AudioSystem::Mixer().ReleaseVoice(v);
    p.voices.clear();
    p.copies.clear();
}

bool NativeAudio::IsInitialized() { return P().refs > 0; }

NativeAudioPointer NativeAudio::Load(const AudioClip& clip) {
    Player& p = P();
    if (p.refs == 0) return {};
    int id = p.nextId++;
    p.copies[id] = CopyAtRate(clip, AudioSystem::SampleRate());
    return {id};
}

NativeAudioPointer NativeAudio::Load(const AudioClipPtr& clip) {
    if (!clip) return {};
    Player& p = P();
    if (p.refs == 0) return {};
    if (clip->sampleRate() != AudioSystem::SampleRate() || clip->frames() == 0) return Load(*clip);
    int id = p.nextId++;
    p.copies[id] = clip;  // clips do not change, so the player may keep the loader's
    return {id};
}

// Drops only the player's own reference, since the mixer keeps a clip alive while the audio thread
// reads it. An unknown id changes nothing.
void NativeAudio::Unload(NativeAudioPointer pointer) { P().copies.erase(pointer.id); }

float NativeAudio::Length(NativeAudioPointer pointer) {
    auto it = P().copies.find(pointer.id);
    return it == P().copies.end() ? 0.0f : it->second->length();
}

NativeSource NativeAudio::GetFreeSource() {
    Player& p = P();
    if (p.refs == 0) return {};
    AudioMixer& m = AudioSystem::Mixer();
    // Picks the first idle voice without marking it, so two calls with no Play between them can
    // return the same index. Generation 0 means no play is attached yet.
    for (size_t i = 0; i < p.voices.size(); ++i)
        if (!m.IsPlaying(p.voices[i])) return {int(i), 0};
    return {};
}

NativeSource NativeAudio::Play(NativeSource source, NativeAudioPointer pointer, float volume) {
    int voice = VoiceOf(source);
    auto it = P().copies.find(pointer.id);
    if (voice < 0 || it == P().copies.end()) return {};
    AudioMixer& m = AudioSystem::Mixer();
    m.Play(voice, it->second, volume, 1.0f, false);
    // Read after Play, because each Play changes the voice's generation.
    return {source.index, m.Generation(voice)};
}

void NativeAudio::Stop(NativeSource source) {
    int voice = VoiceOf(source);
    if (Current(source, voice)) AudioSystem::Mixer().Stop(voice);
}

void NativeAudio::SetVolume(NativeSource source, float volume) {
    int voice = VoiceOf(source);
    if (Current(source, voice)) AudioSystem::Mixer().SetGain(voice, volume);
}

float NativeAudio::GetPlaybackTime(NativeSource source) {
    int voice = VoiceOf(source);
    if (!Current(source, voice) || !AudioSystem::Mixer().IsPlaying(voice)) return 0.0f;
    return AudioSystem::Mixer().PlayPosition(voice);
}

bool NativeAudio::HasFinished(NativeSource source) {
    int voice = VoiceOf(source);
    // A source straight from GetFreeSource has generation 0 and names no play, so it has not
    // finished anything.
    if (voice < 0 || source.generation == 0) return false;
    // A newer play on the same voice means this one is over too.
    return !Current(source, voice) || AudioSystem::Mixer().HasFinished(voice);
}

}  // namespace platform
