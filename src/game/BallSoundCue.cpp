/*
 * Turns ball events into a cue, a plain value of clips and synthesizer notes, and then plays it.
 * Each builder takes the sound version and tries the feature checks in order, so the first match
 * decides the sound and no match leaves the cue empty. Ball numbers enter through their base-2
 * logarithm, which makes pitch move in equal steps per doubling. Play is the one place that
 * touches the services; it shows the cue to the listener and then sends clips to the sound manager
 * and notes to the synthesizer.
 */
#include "game/BallSoundCue.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "audio/SoundSynthesizer.h"
#include "game/Ball.h"
#include "game/CoreServices.h"
#include "game/Features.h"

namespace tumblix {
namespace {

using Instrument = vantu::SoundSynthesizer::InstrumentType;

int Index(Instrument i) { return static_cast<int>(i); }
int Log2(int n) { return Ball::Log2(n); }

// Halves go to the even neighbour, as the chord rows are laid out.
int RoadRow(float xOnRoad) {
    // Rounding goes first, so 2.5 gives row 2 and 3.5 gives row 4. NaN and infinities become the
    // middle row, because converting them to int is undefined; the clamp then keeps the row within
    // -7 to 7, which the chord tables rely on.
    float r = std::nearbyint(xOnRoad);
    if (!std::isfinite(r)) r = 0;
    return static_cast<int>(std::clamp(r, -7.0f, 7.0f));
}

// The off-beat fill: never at 2, always from 2048 on.
bool OffBeatSounds(int number, const std::function<float()>& draw) {
    // A missing draw counts as 1, the least likely value to sound. The chance grows by a tenth per
    // doubling: 64 has logarithm 6, so draws below 0.5 sound.
    float r = draw ? draw() : 1.0f;
    return r < 0.1f * static_cast<float>(Log2(number) - 1);
}

}  // namespace

std::function<void(const BallSoundCue&)> BallSoundCue::listener;

BallSoundCue BallSoundCue::ForClip(const std::string& name, float volume, bool native) {
    BallSoundCue cue;
    cue.clips.push_back({name, volume, 1.0f, native});
    return cue;
}

// Two notes seven steps apart rise by two for each doubling: for 8 the shift is 6, giving 66 and
// 73 in designs 19 and 21. Clips and design 21 are quieter when the player is not involved; the
// other branches ignore that flag.
BallSoundCue BallSoundCue::Merge(int se, int n, bool playerInvolved, bool native) {
    BallSoundCue cue;
    int l = 2 * Log2(n);
    if (Features::PlaysBallClipsByNumber(se)) {
        cue.clips.push_back({Ball::GetMergeSoundName(n), playerInvolved ? 0.0f : -6.0f, 1, native});
    } else if (Features::PlaysSynthDesign21(se)) {
        float x = playerInvolved ? 1.0f : 0.5f;
        cue.notes = {{60 + l, Index(Instrument::Merge3), 0.15f * x},
                     {67 + l, Index(Instrument::Merge3), 0.075f * x}};
    } else if (Features::PlaysSynthDesign19(se)) {
        cue.notes = {{60 + l, Index(Instrument::Merge2), 0.15f},
                     {67 + l, Index(Instrument::Merge2), 0.075f}};
    } else if (Features::PlaysSynthDesign18(se)) {
        int n0, n1;
        Ball::GetMergeNotes(n0, n1, n);
        cue.notes = {{n0, Index(Instrument::Merge), 0.1f}, {n1, Index(Instrument::Merge), 0.05f}};
    } else if (Features::PlaysEventSounds(se)) {
        cue.clips.push_back({"ForNative/Pop (6)", 0, 1, native});
    }
    return cue;
}

// Speed a sets the loudness, and both balls' numbers set the pitch, so a contact in the
// synthesizer designs sounds one note per ball.
BallSoundCue BallSoundCue::Collision(int se, int m, int o, float a, bool playerInvolved,
                                     bool native) {
    BallSoundCue cue;
    if (Features::PlaysBallClipsByNumber(se)) {
        // A contact without speed would give minus infinity: silence is -80 dB.
        float db = a > 0 ? std::min(20.0f * std::log10(a) - 32.0f, 0.0f) : -80.0f;
        // The level is capped at 0 dB above and -80 dB below: speed 10 gives 20 - 32 = -12 dB,
        // while 0.001 would give -92 and is raised to -80.
        cue.clips.push_back({Ball::GetCollideSoundName(m, o), std::max(db, -80.0f), 1, native});
    } else if (Features::PlaysSynthDesign21(se)) {
        float b = playerInvolved ? 0.2f : 0.1f;
        // With the player involved the cap of 0.2 is reached at speed 40, otherwise at 80.
        float amp = std::clamp(a * b / 40.0f, 0.0f, 0.2f);
        cue.notes = {{78 - Log2(m), Index(Instrument::Collide2), amp},
                     {78 - Log2(o), Index(Instrument::Collide2), amp}};
    } else if (Features::PlaysSynthDesign18(se) || Features::PlaysSynthDesign19(se)) {
        // Speed 20 gives 0.1, and from 40 on the amplitude stays at 0.2.
        float amp = std::min(a * 0.2f / 40.0f, 0.2f);
        if (Features::PlaysSynthDesign18(se))
            cue.notes = {{Ball::GetCollisionNote(m), Index(Instrument::Collide), amp},
                         {Ball::GetCollisionNote(o), Index(Instrument::Collide), amp}};
        else
            cue.notes = {{84 - 2 * Log2(m), Index(Instrument::Collide), amp},
                         {84 - 2 * Log2(o), Index(Instrument::Collide), amp}};
    } else if (Features::PlaysEventSounds(se)) {
        // Both factors become float before multiplying, so two large numbers cannot overflow an
        // int. Larger pairs sound lower: 4 and 4 give 16, logarithm 4 and pitch 0.9. A product of
        // zero or less keeps pitch 1.
        float product = static_cast<float>(m) * static_cast<float>(o);
        double lg = product > 0 ? std::log2(static_cast<double>(product)) : 0.0;
        cue.clips.push_back({"ForNative/Pop (4)", 0, static_cast<float>(1.0 - 0.025 * lg), native});
    }
    return cue;
}

BallSoundCue BallSoundCue::Accompaniment19(int tick, float xOnRoad, int number,
                                           const std::function<float()>& draw) {
    BallSoundCue cue;
    // Doubling the row spaces neighbouring rows two notes apart: x 2.5 gives row 2, c 4 and the
    // notes 52 and 59.
    int c = RoadRow(xOnRoad) * 2;
    float amp;
    if (tick % 4 == 2)
        amp = 0.1f;
    else if (OffBeatSounds(number, draw))
        amp = 0.05f;
    else
        return cue;
    cue.notes = {{48 + c, Index(Instrument::Base), amp}, {55 + c, Index(Instrument::Base), amp}};
    return cue;
}

BallSoundCue BallSoundCue::Accompaniment18(int tick, float xOnRoad, int number, bool toMinor,
                                           const std::function<float()>& draw) {
    // The three tables are read with one index and must keep 15 entries each, one per row from -7
    // to 7.
    static constexpr int kBass[] = {36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59, 60};
    static constexpr int kMiddle[] = {43, 43, 43, 43, 48, 48, 50, 52, 55, 55, 57, 59, 60, 62, 64};
    static constexpr int kTop[] = {48, 47, 48, 52, 52, 53, 55, 55, 59, 60, 60, 64, 64, 65, 67};
    BallSoundCue cue;
    // Shifts the row to 0 to 14; the middle of the road gives 7 and the chord 48, 52, 55.
    int e = RoadRow(xOnRoad) + 7;
    Instrument instrument;
    float amp;
    if (tick % 4 == 2) {
        // Only the accent sets the tonality; an off-beat fill leaves the synthesizer's current one
        // alone.
        cue.setTonality = true;
        cue.tonic = 60;
        cue.toMinor = toMinor;
        instrument = Instrument::Base;
        amp = 0.1f;
    } else if (OffBeatSounds(number, draw)) {
        instrument = Instrument::BaseSub;
        amp = 0.05f;
    } else {
        return cue;
    }
    cue.notes = {{kBass[e], Index(instrument), amp},
                 {kMiddle[e], Index(instrument), amp},
                 {kTop[e], Index(instrument), amp}};
    return cue;
}

BallSoundCue BallSoundCue::HoleBlock(int se, int holeNumber) {
    BallSoundCue cue;
    if (!Features::UsesSynthesizer(se)) return cue;
    // Numbers below 2 share the base note; 2 gives 59 and 8 gives 63.
    int note = holeNumber < 2 ? 57 : 57 + 2 * Log2(holeNumber);
    float amp = Features::PlaysLoudGoalBlocks(se) ? 0.15f : 0.1f;
    cue.notes = {{note, Index(Instrument::GoalBlock), amp}};
    return cue;
}

BallSoundCue BallSoundCue::Clear(int se, int number) {
    BallSoundCue cue;
    if (Features::UsesSynthesizer(se)) {
        int c = 2 * Log2(number);
        int instrument = Index(Features::PlaysClearOnSecondInstrument(se) ? Instrument::Clear2
                                                                          : Instrument::Clear);
        float amp = 0.15f;
        if (Features::PlaysClearLowNote(se)) {
            // The extra low note comes with a softer chord, 0.1 instead of 0.15 for each of its
            // five notes.
            cue.notes.push_back({c + 24, instrument, 0.1f});
            amp = 0.1f;
        }
        for (int step : {36, 48, 52, 55, 59}) cue.notes.push_back({c + step, instrument, amp});
    } else if (Features::PlaysEventSounds(se)) {
        cue.clips.push_back({"ForNative/car_goal", 0, 1, false});
    }
    return cue;
}

// The listener is called before the hub is looked up, so it sees cues even when no services exist.
// The tonality must be set before the notes, since they are meant to sound in it.
void BallSoundCue::Play() const {
    if (empty()) return;
    if (listener) listener(*this);
    CoreServices* hub = CoreServices::Instance;
    if (!hub) return;
    if (vantu::SoundManager* sm = hub->SoundManager())
        for (const Clip& c : clips) sm->PlaySe(c.name, c.volume, false, true, c.pitch, 0, c.native);
    if (vantu::SoundSynthesizer* synth = hub->SoundSynthesizer()) {
        if (setTonality) synth->SetTonality(tonic, toMinor);
        for (const Note& n : notes) synth->Play(n.note, n.instrument, n.amp);
    }
}

}  // namespace tumblix
