#pragma once
// What the A/B-tested version settings switch on, named once: code asks for the feature
// instead of comparing a version number with the threshold where it came in.
namespace tumblix {

struct Features {
    // SeVersion, the sound design of ball and level events. Up to 5 they are silent; 6 to 11
    // play the first clips; 12 to 17 and 22 on play a clip per number; 18 to 21 play notes
    // on the synthesizer, in three designs.
    static constexpr bool PlaysEventSounds(int seVersion) { return seVersion >= 6; }
    static constexpr bool PlaysSeaSplash(int seVersion) { return seVersion >= 12; }
    static constexpr bool PlaysBallClipsByNumber(int seVersion) {
        return seVersion >= 22 || (seVersion >= 12 && seVersion <= 17);
    }
    // The synthesizer runs, and plays the goal's notes (hole blocks, clear).
    static constexpr bool UsesSynthesizer(int seVersion) { return seVersion >= 18; }
    // The first design: note tables, accompaniment 18, the minor key after a death.
    static constexpr bool PlaysSynthDesign18(int seVersion) { return seVersion == 18; }
    // The second: Merge2 and accompaniment 19.
    static constexpr bool PlaysSynthDesign19(int seVersion) {
        return seVersion == 19 || seVersion == 20;
    }
    // The third: Merge3 and Collide2, louder with the player.
    static constexpr bool PlaysSynthDesign21(int seVersion) { return seVersion == 21; }
    static constexpr bool PlaysLoudGoalBlocks(int seVersion) {
        return seVersion >= 19 && seVersion <= 21;
    }
    static constexpr bool PlaysClearLowNote(int seVersion) { return seVersion >= 19; }
    static constexpr bool PlaysClearOnSecondInstrument(int seVersion) { return seVersion >= 22; }

    // BallMeshVersion: balls show their 3D number meshes instead of sprites.
    static constexpr bool UsesBallMeshes(int ballMeshVersion) { return ballMeshVersion >= 28; }
};

}  // namespace tumblix
