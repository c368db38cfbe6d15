/*
 * Tests drive the mixer entirely on the calling thread: they acquire a voice, queue play, gain or
 * stop commands, render blocks into a buffer and compare the samples with values worked out by
 * hand. Commands take audible effect in a later render, so the order of command, render and query
 * matters throughout. The resampling test instead compares against a small reference
 * implementation that computes the whole stream in one pass. Two counting filters share the same
 * base and show which callback the mixer chose and how often. Each test builds its own mixer, so
 * no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioTestUtil.h"

namespace platform {
namespace {

using audiotest::Constant;
using audiotest::Ramp;

// The buffer is interleaved and sized as frames times channels, so frame f of channel ch sits at f
// * channels + ch in the tests below.
std::vector<float> Render(AudioMixer& m, int frames) {
    std::vector<float> out(size_t(frames * m.channels()));
    m.Render(out.data(), frames);
    return out;
}

TEST(AudioMixer, MixesVoicesWithGainIntoEveryChannel) {
    AudioMixer m(48000, 2, 4, 0);
    int a = m.AcquireVoice(), b = m.AcquireVoice();
    m.Play(a, Constant(0.5f, 4800), 0.5f, 1.0f, false);
    m.Play(b, Constant(-0.1f, 4800), 1.0f, 1.0f, false);
    auto out = Render(m, 256);
    // Both clips are mono yet must reach left and right alike: 0.5 * 0.5 - 0.1 * 1.0 = 0.15.
    for (float s : out) EXPECT_NEAR(s, 0.15f, 1e-6);
    // A gain change ramps over one block, then holds.
    m.SetGain(a, 0.0f);
    out = Render(m, 256);
    EXPECT_GT(out[0], 0.14f);
    // Index 255 * 2 is the left sample of the last frame, where the ramp has all but reached zero
    // gain and only the second voice is left.
    EXPECT_NEAR(out[255 * 2], -0.1f, 1e-3);
    out = Render(m, 64);
    for (float s : out) EXPECT_NEAR(s, -0.1f, 1e-6);
}

TEST(AudioMixer, PitchAndClipRateResampleTheReadPosition) {
    struct Case {
        int clipRate;
        float pitch;
        double step;  // clip frames per output frame
    } cases[] = {{48000, 1.0f, 1.0}, {48000, 2.0f, 2.0}, {24000, 1.0f, 0.5}, {48000, 0.5f, 0.5}};
    for (const Case& c : cases) {
        AudioMixer m(48000, 1, 1, 0);
        int v = m.AcquireVoice();
        const int n = 1000;
        m.Play(v, Ramp(n, c.clipRate), 1.0f, c.pitch, false);
        auto out = Render(m, 100);
        // The ramp's value is its read position / n.
        EXPECT_NEAR(out[99], 99 * c.step / n, 1e-4) << c.clipRate << " " << c.pitch;
        // The position is in seconds of the clip, not of output. For the 24000 Hz case, 100 output
        // frames advance 50 clip frames, which is 50 / 24000 s.
        EXPECT_NEAR(m.PlayPosition(v), float(int(100 * c.step)) / c.clipRate, 1e-6);
    }
}

// What a voice must produce: the clip read at a position that advances by the resampling
// step each frame, linearly interpolated, the last frame's neighbour the first when looping,
// multichannel clips folded to mono unless the layouts match.
std::vector<float> ExpectedVoice(const std::vector<float>& clip, int cc, int outCh, double step,
                                 bool loop, float gain, int frames) {
    const int64_t n = int64_t(clip.size()) / cc;
    std::vector<float> out(size_t(frames * outCh), 0.0f);
    double pos = 0.0;
    for (int f = 0; f < frames; ++f) {
        // At the last frame a non-looping clip interpolates with itself, which holds the final
        // value instead of reading past the end.
        int64_t i0 = int64_t(pos), i1 = i0 + 1 < n ? i0 + 1 : (loop ? 0 : n - 1);
        float frac = float(pos - double(i0));
        auto at = [&](int64_t i, int ch) { return clip[size_t(i * cc + ch)]; };
        for (int ch = 0; ch < outCh; ++ch) {
            float s = 0.0f;
            if (cc == outCh) {
                s = at(i0, ch) + (at(i1, ch) - at(i0, ch)) * frac;
            } else {
                for (int c = 0; c < cc; ++c) s += at(i0, c) + (at(i1, c) - at(i0, c)) * frac;
                // Folding takes the mean, so a stereo frame of 0.4 and 0.2 gives 0.3 in every
                // output channel.
                s /= float(cc);
            }
            out[size_t(f * outCh + ch)] = s * gain;
        }
        pos += step;
        if (pos >= double(n)) {
            // The buffer began as zeros, so leaving early makes the rest silence.
            if (!loop) break;
            // The fractional overshoot is kept, since resetting to 0 would shift the phase on each
            // pass. With 211 frames, a position of 213.4 wraps to 2.4.
            pos = std::fmod(pos, double(n));
        }
    }
    return out;
}

TEST(AudioMixer, ResamplingFollowsTheClipAcrossLayoutsPitchesAndClipEnds) {
    struct Case {
        int clipChannels, outChannels;
        float pitch;
        bool loop;
    } cases[] = {{1, 2, 0.9187f, true}, {1, 2, 2.9f, false}, {2, 2, 1.37f, true},
                 {2, 2, 0.5f, false},   {1, 1, 3.3f, true},  {2, 1, 1.1f, true},
                 {1, 4, 0.77f, true},   {2, 4, 1.9f, false}, {1, 2, 1.0f, true}};
    for (const Case& c : cases) {
        const int frames = 211;  // short, so the renders below wrap or end several times
        std::vector<float> data(size_t(frames * c.clipChannels));
        // The sine runs over interleaved samples, so the channels of one frame differ and a
        // swapped or dropped channel shows up.
        for (size_t i = 0; i < data.size(); ++i) data[i] = 0.5f * std::sin(0.37f * float(i));
        AudioMixer m(48000, c.outChannels, 1, 0);
        int v = m.AcquireVoice();
        m.Play(v, std::make_shared<AudioClip>("c", data, c.clipChannels, 44100), 0.8f, c.pitch,
               c.loop);
        std::vector<float> out;
        // Uneven blocks, 1657 frames in all, prove that the fractional read position carries
        // across calls. Even the slowest non-looping case, at about 0.46 clip frames per output
        // frame, ends after some 460 frames.
        for (int block : {1, 100, 37, 512, 7, 1000}) {
            auto part = Render(m, block);
            out.insert(out.end(), part.begin(), part.end());
        }
        // The 44100 Hz clip makes even pitch 1.0 a fractional step, 0.91875, so every case has to
        // interpolate.
        const double step = double(c.pitch) * 44100.0 / 48000.0;
        auto want = ExpectedVoice(data, c.clipChannels, c.outChannels, step, c.loop, 0.8f,
                                  int(out.size()) / c.outChannels);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], want[i], 1e-6) << c.clipChannels << "->" << c.outChannels
                                               << " pitch " << c.pitch << " sample " << i;
        EXPECT_EQ(m.IsPlaying(v), c.loop);
    }
}

TEST(AudioMixer, NonLoopingEndsByItselfAndLoopingWraps) {
    AudioMixer m(48000, 1, 2, 0);
    int once = m.AcquireVoice(), loop = m.AcquireVoice();
    m.Play(once, Constant(0.25f, 100), 1.0f, 1.0f, false);
    m.Play(loop, Ramp(100), 0.5f, 1.0f, true);
    EXPECT_TRUE(m.IsPlaying(once));
    EXPECT_FALSE(m.HasFinished(once));
    auto out = Render(m, 250);
    EXPECT_FALSE(m.IsPlaying(once));
    EXPECT_TRUE(m.HasFinished(once));
    EXPECT_TRUE(m.IsPlaying(loop));
    // Both voices sound at frame 99: 0.25 from the last frame of the constant, plus 0.99 * 0.5
    // from the ramp.
    EXPECT_NEAR(out[99], 0.25f + 0.495f, 1e-5);
    EXPECT_NEAR(out[149], 0.245f, 1e-5);  // the loop is back at frame 49; the other is silent
    // Playing again restarts the finished voice from the beginning.
    m.Play(once, Constant(0.25f, 100), 1.0f, 1.0f, false);
    EXPECT_TRUE(m.IsPlaying(once));
    EXPECT_FALSE(m.HasFinished(once));
}

TEST(AudioMixer, StopFadesOutWithinAFewFramesAndIsNotAFinish) {
    AudioMixer m(48000, 1, 1, 0);
    int v = m.AcquireVoice();
    m.Play(v, Constant(0.5f, 48000), 1.0f, 1.0f, true);
    Render(m, 32);
    m.Stop(v);
    // The state changes as soon as Stop is called, although the fade is still to be rendered.
    EXPECT_FALSE(m.IsPlaying(v));
    auto out = Render(m, 256);
    EXPECT_GT(out[0], 0.4f);  // no jump to silence
    EXPECT_LT(out[AudioMixer::kStopFadeFrames - 1], 0.02f);
    // Exact equality is meant here: after the fade the voice must add nothing at all, not just
    // something very quiet.
    for (size_t i = AudioMixer::kStopFadeFrames; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
    EXPECT_FALSE(m.HasFinished(v));
}

TEST(AudioMixer, ClipsLiveUntilTheBlockThatLastReadThemIsDone) {
    AudioMixer m(48000, 1, 1, 0);
    int v = m.AcquireVoice();
    auto clip = Constant(0.5f, 48000);
    std::weak_ptr<const AudioClip> weak = clip;
    // Moving the pointer in leaves the test without a reference, so the weak pointer tracks only
    // what the mixer holds.
    m.Play(v, std::move(clip), 1.0f, 1.0f, false);
    m.Stop(v);
    m.CollectGarbage();
    EXPECT_FALSE(weak.expired()) << "freed before the audio thread saw the stop";
    Render(m, 64);
    // Two steps are needed to free the clip: a render that takes in the stop, then a collection.
    m.CollectGarbage();
    EXPECT_TRUE(weak.expired());
}

TEST(AudioMixer, VoicePoolsAreSeparateAndRunOut) {
    // Two ordinary voices and one reserved voice. Reserved indices follow the ordinary ones, so
    // the reserved voice is number 2.
    AudioMixer m(48000, 2, 2, 1);
    EXPECT_GE(m.AcquireVoice(), 0);
    EXPECT_GE(m.AcquireVoice(), 0);
    // The reserved voice is still free at this point, but an ordinary request must not borrow it.
    EXPECT_EQ(m.AcquireVoice(), -1);
    int r = m.AcquireVoice(true);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(m.AcquireVoice(true), -1);
    m.ReleaseVoice(r);
    EXPECT_EQ(m.AcquireVoice(true), 2);
    // Out-of-range voices are ignored.
    m.Play(99, Constant(1.0f, 10), 1.0f, 1.0f, false);
    EXPECT_FALSE(m.IsPlaying(-1));
}

TEST(AudioMixer, CommandsBeyondTheQueueAreKeptInOrder) {
    AudioMixer m(48000, 1, 1, 0);
    int v = m.AcquireVoice();
    m.Play(v, Constant(0.5f, 48000), 1.0f, 1.0f, true);
    // Nothing renders during this loop, so the commands pile up without being consumed.
    for (int i = 0; i < 5000; ++i) m.SetGain(v, 0.1f);
    m.SetGain(v, 0.3f);  // the last word
    // Several rounds of render and collection give the backlog time to drain before the result is
    // measured.
    for (int i = 0; i < 3; ++i) {
        Render(m, 16);
        m.CollectGarbage();
    }
    auto out = Render(m, 16);
    // 0.5 * 0.3 = 0.15. If the final command were lost or overtaken by an earlier one, this would
    // read 0.05.
    EXPECT_NEAR(out[15], 0.15f, 1e-5);
}

struct Counter : AudioFilter {
    int calls = 0;
    float value = 0.0f;
    void OnAudioFilterRead(float* data, int length, int channels) override {
        ++calls;
        // The length counts samples over all channels, not frames, so this loop fills the whole
        // interleaved block.
        for (int i = 0; i < length; ++i) {
            EXPECT_EQ(data[i], 0.0f) << "a filter's block starts silent";
            data[i] = value;
        }
        EXPECT_EQ(channels, 2);
    }
};

TEST(AudioMixer, FiltersAddTheirOwnBlockToTheMix) {
    AudioMixer m(48000, 2, 1, 0);
    int v = m.AcquireVoice();
    m.Play(v, Constant(0.25f, 4800), 1.0f, 1.0f, false);
    Counter f;
    f.value = 0.5f;
    m.AddFilter(&f);
    m.AddFilter(&f);  // once only
    auto out = Render(m, 128);
    EXPECT_EQ(f.calls, 1);
    for (float s : out) EXPECT_NEAR(s, 0.75f, 1e-6);
    // Long blocks are cut into chunks the filter's block can hold.
    Render(m, AudioMixer::kMaxBlockFrames * 2 + 5);
    EXPECT_EQ(f.calls, 4);
    // The sum is clamped to full scale.
    f.value = 2.0f;
    out = Render(m, 8);
    EXPECT_EQ(out[0], 1.0f);
    m.RemoveFilter(&f);
    Render(m, 64);
    EXPECT_EQ(f.calls, 5);
}

// Counts the blocks it was spared; a filter without this override renders them anyway.
struct Skipper : Counter {
    int unheard = 0;
    void OnAudioFilterUnheard(float*, int, int) override { ++unheard; }
};

TEST(AudioMixer, UnheardBlocksKeepVoicesExactAndLetFiltersSkipTheirSamples) {
    AudioMixer m(48000, 2, 1, 0);
    int v = m.AcquireVoice();
    m.Play(v, Constant(0.25f, 4800), 1.0f, 1.0f, false);
    Skipper skipper;
    skipper.value = 0.5f;
    Counter plain;
    plain.value = 0.125f;
    m.AddFilter(&skipper);
    m.AddFilter(&plain);
    std::vector<float> out(2 * 4800);
    // The false argument marks the block as unheard.
    m.Render(out.data(), 480, false);
    EXPECT_EQ(skipper.unheard, 1);
    EXPECT_EQ(skipper.calls, 0);
    // Its samples are rendered but left out of the mix, as the check on the output below shows.
    EXPECT_EQ(plain.calls, 1);
    // Only the voices are mixed into an unheard block.
    for (int i = 0; i < 2 * 480; ++i) ASSERT_NEAR(out[size_t(i)], 0.25f, 1e-6);
    // Voices advance as in a heard block: 480 / 48000 = 0.01 s.
    EXPECT_NEAR(m.PlayPosition(v), 0.01f, 1e-6);
    // These frames bring the total to 4800, exactly the clip's length, so the voice finishes
    // without ever being heard.
    m.Render(out.data(), 4800 - 480, false);
    EXPECT_TRUE(m.HasFinished(v));
    m.Render(out.data(), 16);
    EXPECT_EQ(skipper.calls, 1);
    // The voice has ended, so only the filters remain: 0.5 + 0.125 = 0.625.
    EXPECT_NEAR(out[0], 0.625f, 1e-6) << "a heard block mixes every filter in";
}

}  // namespace
}  // namespace platform
