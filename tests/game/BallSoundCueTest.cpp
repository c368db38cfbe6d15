/*
 * Checks which sounds the game picks for merges, collisions, accompaniment and goals, without
 * playing any. Ball turns numbers into clip names with a pitch suffix, and BallSoundCue returns
 * cues that hold clips, synth notes or nothing. The first argument of most cue functions selects
 * the sound set, so the same event can give a clip for one value and notes for another. Random
 * draws are passed in as functions, which keeps the results repeatable.
 */
#include <gtest/gtest.h>

#include "game/Ball.h"
#include "game/BallSoundCue.h"

using tumblix::Ball;
using tumblix::BallSoundCue;

namespace {

TEST(BallSoundNames, MergeNamesByNumber) {
    struct Case {
        int number;
        const char* name;
    };
    // The suffix is the base-2 logarithm minus 6, held at 4 from above: 2 gives 1 - 6 = -5, 64
    // gives no suffix, and 4096 would give 6 but stays at 4.
    for (Case c : {Case{2, "ForNative/Pop (6)_m5"}, Case{64, "ForNative/Pop (6)"},
                   Case{1024, "ForNative/Pop (6)_p4"}, Case{4096, "ForNative/Pop (6)_p4"}})
        EXPECT_EQ(Ball::GetMergeSoundName(c.number), c.name) << c.number;
}

TEST(BallSoundNames, CollisionSuffixesBySumOfLogNumbers) {
    struct Case {
        int a, b;
        const char* name;
    };
    // The suffix is 12 minus the sum of the two logarithms, kept within -10 and 10. 8 and 4 give
    // 12 - 5 = 7, and 2^20 with 2^10 gives -18, held at -10. In the last case the logarithm counts
    // as 0, so 12 is held at 10.
    for (Case c : {Case{2, 2, "ForNative/Pop (4)_p10"}, Case{8, 4, "ForNative/Pop (4)_p7"},
                   Case{2048, 2, "ForNative/Pop (4)"}, Case{1024, 1024, "ForNative/Pop (4)_m8"},
                   Case{1 << 20, 1 << 10, "ForNative/Pop (4)_m10"},
                   Case{1 << 16, 1 << 16, "ForNative/Pop (4)_p10"}})  // wraps to 0
        EXPECT_EQ(Ball::GetCollideSoundName(c.a, c.b), c.name) << c.a << "x" << c.b;
    auto names = Ball::EnumerateCollideSoundNames();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "ForNative/Pop (4)_p10");
    // Names run downwards from 10 in steps of one, so index i holds suffix 10 - i and index 10 is
    // the plain name.
    EXPECT_EQ(names[10], "ForNative/Pop (4)");
    EXPECT_EQ(names.back(), "ForNative/Pop (4)_m9");
    EXPECT_EQ(Ball::EnumerateMergeSoundNames().size(), 10u);
}

TEST(BallSoundCues, MergeLevelDependsOnThePlayer) {
    // The same merge is 6 lower in volume when the player takes no part in it.
    auto player = BallSoundCue::Merge(22, 2, true, false);
    auto lying = BallSoundCue::Merge(22, 2, false, false);
    ASSERT_EQ(player.clips.size(), 1u);
    EXPECT_EQ(player.clips[0].name, "ForNative/Pop (6)_m5");
    EXPECT_FLOAT_EQ(player.clips[0].volume, 0);
    EXPECT_FLOAT_EQ(lying.clips[0].volume, -6);
    EXPECT_TRUE(BallSoundCue::Merge(5, 2, true, false).empty());
    auto synth = BallSoundCue::Merge(18, 2048, true, false);
    ASSERT_EQ(synth.notes.size(), 2u);
    EXPECT_EQ(synth.notes[0].note, 0);
    EXPECT_EQ(synth.notes[1].note, 0);
}

TEST(BallSoundCues, CollisionLevelFollowsSpeed) {
    EXPECT_NEAR(BallSoundCue::Collision(22, 8, 4, 10, false, false).clips[0].volume, -12, 1e-4f);
    EXPECT_FLOAT_EQ(BallSoundCue::Collision(22, 8, 4, 50, false, false).clips[0].volume, 0);
    // A touch without speed is silent, not minus infinity.
    EXPECT_FLOAT_EQ(BallSoundCue::Collision(22, 8, 4, 0, false, false).clips[0].volume, -80);
    auto v18 = BallSoundCue::Collision(18, 2, 4096, 20, true, false);
    EXPECT_EQ(v18.notes[0].note, 67);
    EXPECT_EQ(v18.notes[1].note, 7);
    EXPECT_FLOAT_EQ(v18.notes[0].amp, 0.1f);
}

TEST(BallSoundCues, AccompanimentChordFollowsTheRoadOffset) {
    // A high draw, so a note that needs a low one is not added by chance.
    auto never = [] { return 0.99f; };
    auto at35 = BallSoundCue::Accompaniment19(2, 3.5f, 2, never);
    ASSERT_EQ(at35.notes.size(), 2u);
    EXPECT_EQ(at35.notes[0].note, 56);
    EXPECT_EQ(at35.notes[1].note, 63);
    // Moving the road offset from 3.5 to 2.5 lowers both notes by 4, and the gap of 7 between them
    // stays.
    auto at25 = BallSoundCue::Accompaniment19(6, 2.5f, 2, never);
    EXPECT_EQ(at25.notes[0].note, 52);
    EXPECT_EQ(at25.notes[1].note, 59);
    // Off-beats of a 2-ball stay silent whatever the draw.
    EXPECT_TRUE(BallSoundCue::Accompaniment19(1, 0, 2, [] { return 0.0f; }).empty());
    // Beat 1 sounds for 2048 even with the high draw, while a 2-ball is silent there even at 0.
    EXPECT_FALSE(BallSoundCue::Accompaniment19(1, 0, 2048, never).empty());
    auto v18 = BallSoundCue::Accompaniment18(2, -7, 2, true, never);
    ASSERT_EQ(v18.notes.size(), 3u);
    EXPECT_EQ(v18.notes[0].note, 36);
    EXPECT_TRUE(v18.setTonality && v18.toMinor);
}

TEST(BallSoundCues, GoalClearNotes) {
    auto c19 = BallSoundCue::Clear(19, 64);  // c = 12
    ASSERT_EQ(c19.notes.size(), 6u);
    EXPECT_EQ(c19.notes[0].note, 36);
    EXPECT_EQ(c19.notes[5].note, 71);
    EXPECT_EQ(c19.notes[0].instrument, 6);
    EXPECT_EQ(BallSoundCue::Clear(22, 64).notes[0].instrument, 11);
    EXPECT_EQ(BallSoundCue::Clear(18, 64).notes.size(), 5u);
    // Here the cue is a clip instead of notes. at() throws on an empty list, so a missing clip
    // fails the test rather than reading past the end.
    EXPECT_EQ(BallSoundCue::Clear(10, 64).clips.at(0).name, "ForNative/car_goal");
    EXPECT_EQ(BallSoundCue::HoleBlock(19, 32).notes.at(0).note, 67);
    EXPECT_TRUE(BallSoundCue::HoleBlock(17, 32).empty());
}

}  // namespace
