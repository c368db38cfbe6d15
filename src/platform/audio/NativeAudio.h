#pragma once
// The low-latency player: voices reserved in the mixer and clip copies prepared at the
// output rate ahead of time, so starting one does no work on the audio thread.
#include <cstdint>

#include "platform/audio/AudioClip.h"

namespace platform {

// A clip's copy inside the player; id 0 is none.
struct NativeAudioPointer {
    int id = 0;
    bool IsValid() const { return id != 0; }
};

// One of the player's voices; a source returned by Play also names that play.
struct NativeSource {
    int index = -1;
    uint32_t generation = 0;
    bool IsValid() const { return index >= 0; }
};

class NativeAudio {
public:
    // Reference counted: every Initialize needs its Dispose.
    static void Initialize();
    static void Dispose();
    static bool IsInitialized();

    static NativeAudioPointer Load(const AudioClip& clip);
    // As above, but a clip already at the output rate is shared, not copied.
    static NativeAudioPointer Load(const AudioClipPtr& clip);
    static void Unload(NativeAudioPointer pointer);
    static float Length(NativeAudioPointer pointer);

    // An idle voice; invalid when all are busy or the player is not initialised.
    static NativeSource GetFreeSource();
    // The source of this play, invalid when nothing could start.
    static NativeSource Play(NativeSource source, NativeAudioPointer pointer, float volume);
    static void Stop(NativeSource source);
    static void SetVolume(NativeSource source, float volume);
    // Seconds into this play; 0 when it is not (or no longer) playing.
    static float GetPlaybackTime(NativeSource source);
    // This play ran to its end or its voice was taken by a newer play.
    static bool HasFinished(NativeSource source);
};

}  // namespace platform
