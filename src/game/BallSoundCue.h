#pragma once
// What a ball event sounds like: clips for the sound manager and notes for the synthesizer,
// chosen by the sound version. Built as a value first so the choice can be checked without
// an audio device, then played through the hub's services.
#include <functional>
#include <string>
#include <vector>

namespace tumblix {

class BallSoundCue {
public:
    struct Clip {
        std::string name;
        float volume = 0;
        float pitch = 1;
        bool native = false;
    };
    struct Note {
        int note = 0;
        int instrument = 0;
        float amp = 0;
    };

    std::vector<Clip> clips;
    std::vector<Note> notes;
    // Variant 18's accent and the goal line retune the synthesizer before the notes.
    bool setTonality = false;
    int tonic = 60;
    bool toMinor = false;

    bool empty() const { return clips.empty() && notes.empty() && !setTonality; }

    static BallSoundCue ForClip(const std::string& name, float volume, bool native = false);
    static BallSoundCue Merge(int seVersion, int number, bool playerInvolved, bool native);
    static BallSoundCue Collision(int seVersion, int myNumber, int otherNumber, float speed,
                                  bool playerInvolved, bool native);
    // One accompaniment tick; draw is asked only on off-beats.
    static BallSoundCue Accompaniment19(int tick, float xOnRoad, int number,
                                        const std::function<float()>& draw);
    static BallSoundCue Accompaniment18(int tick, float xOnRoad, int number, bool toMinor,
                                        const std::function<float()>& draw);
    static BallSoundCue HoleBlock(int seVersion, int holeNumber);
    static BallSoundCue Clear(int seVersion, int number);

    // Through CoreServices; anything missing there is skipped.
    void Play() const;

    // Sees every cue played (tests and the developer overlay).
    static std::function<void(const BallSoundCue&)> listener;
};

}  // namespace tumblix
