#include <gtest/gtest.h>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioTestUtil.h"

namespace platform {
namespace {

using audiotest::Constant;
using audiotest::Ramp;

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
    for (float s : out) EXPECT_NEAR(s, 0.15f, 1e-6);
    // A gain change ramps over one block, then holds.
    m.SetGain(a, 0.0f);
    out = Render(m, 256);
    EXPECT_GT(out[0], 0.14f);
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
        EXPECT_NEAR(m.PlayPosition(v), float(int(100 * c.step)) / c.clipRate, 1e-6);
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
    EXPECT_FALSE(m.IsPlaying(v));
    auto out = Render(m, 256);
    EXPECT_GT(out[0], 0.4f);  // no jump to silence
    EXPECT_LT(out[AudioMixer::kStopFadeFrames - 1], 0.02f);
    for (size_t i = AudioMixer::kStopFadeFrames; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0f);
    EXPECT_FALSE(m.HasFinished(v));
}

TEST(AudioMixer, ClipsLiveUntilTheBlockThatLastReadThemIsDone) {
    AudioMixer m(48000, 1, 1, 0);
    int v = m.AcquireVoice();
    auto clip = Constant(0.5f, 48000);
    std::weak_ptr<const AudioClip> weak = clip;
    m.Play(v, std::move(clip), 1.0f, 1.0f, false);
    m.Stop(v);
    m.CollectGarbage();
    EXPECT_FALSE(weak.expired()) << "freed before the audio thread saw the stop";
    Render(m, 64);
    m.CollectGarbage();
    EXPECT_TRUE(weak.expired());
}

TEST(AudioMixer, VoicePoolsAreSeparateAndRunOut) {
    AudioMixer m(48000, 2, 2, 1);
    EXPECT_GE(m.AcquireVoice(), 0);
    EXPECT_GE(m.AcquireVoice(), 0);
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
    for (int i = 0; i < 5000; ++i) m.SetGain(v, 0.1f);
    m.SetGain(v, 0.3f);  // the last word
    for (int i = 0; i < 3; ++i) {
        Render(m, 16);
        m.CollectGarbage();
    }
    auto out = Render(m, 16);
    EXPECT_NEAR(out[15], 0.15f, 1e-5);
}

struct Counter : AudioFilter {
    int calls = 0;
    float value = 0.0f;
    void OnAudioFilterRead(float* data, int length, int channels) override {
        ++calls;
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

}  // namespace
}  // namespace platform
