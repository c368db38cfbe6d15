#include <gtest/gtest.h>

#include <cmath>

#include "audio/SoundSynthesizer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTestUtil.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace vantu {
namespace {

using Type = SoundSynthesizer::InstrumentType;

class SynthTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::AudioSystem::Options o;
        o.headless = true;
        o.threadedLoads = false;
        platform::AudioSystem::Start(o);
        synth = scene.CreateObject("Synth")->AddComponent<SoundSynthesizer>();
        pure = synth->RegisterInstrument(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        // Off the mixer, the test thread is the only one touching the voices.
        synth->SetEnabled(false);
    }
    void TearDown() override {
        scene.Clear();
        platform::AudioSystem::Shutdown();
    }
    // Calls the callback directly, as the audio thread would, in blocks of 256 frames.
    std::vector<float> Render(int frames, int channels = 1) {
        std::vector<float> out(size_t(frames * channels), 0.0f);
        for (int f = 0; f < frames; f += 256) {
            int n = std::min(256, frames - f);
            synth->OnAudioFilterRead(out.data() + size_t(f * channels), n * channels, channels);
        }
        return out;
    }
    platform::Scene scene;
    SoundSynthesizer* synth = nullptr;
    int pure = 0;
};

TEST(SoundSynthesizerStatic, GetFrequencyFollowsEqualTemperament) {
    struct Case {
        int note;
        float hz;
    } cases[] = {{69, 440.0f}, {57, 220.0f}, {81, 880.0f}, {60, 261.6256f}, {70, 466.1638f}};
    for (const Case& c : cases) EXPECT_NEAR(SoundSynthesizer::GetFrequency(c.note), c.hz, 1e-3);
}

TEST_F(SynthTest, InstrumentsComeFromTheAssetInTypeOrder) {
    // The fixture's extra instrument follows the twelve of the asset.
    ASSERT_EQ(synth->instruments.size(), 13u);
    const char* names[] = {"Base",  "Merge",   "Collide", "Trap",   "GoalLine", "GoalBlock",
                           "Clear", "BaseSub", "Merge2",  "Merge3", "Collide2", "Clear2"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(synth->instruments[size_t(i)].name, names[i]);
    EXPECT_EQ(pure, 12);
    EXPECT_EQ(synth->deltaTime(), 1.0f / 48000.0f);
}

TEST_F(SynthTest, NoteOffsetAndMinorColouringPickTheFrequency) {
    synth->SetNoteOffset(7);
    synth->Play(62, pure, 0.1f);
    EXPECT_NEAR(synth->oscillator(0).f0, 440.0f, 1e-3);
    synth->SetNoteOffset(0);
    synth->SetTonality(60, true);
    EXPECT_TRUE(synth->IsMinor());
    struct Case {
        int note, played;
    } cases[] = {{64, 63}, {71, 70}, {76, 76}, {52, 51}, {59, 58}, {40, 39}, {60, 60}, {62, 62}};
    for (const Case& c : cases) {
        EXPECT_EQ(synth->ColourNote(c.note), c.played) << c.note;
        synth->Play(c.note, pure, 0.1f);
        int v = synth->nextOscillatorIndex() - 1;
        EXPECT_NEAR(synth->oscillator(v).f0, SoundSynthesizer::GetFrequency(c.played), 1e-2)
            << c.note;
    }
    synth->SetTonality(60, false);
    EXPECT_EQ(synth->ColourNote(64), 64);
}

TEST_F(SynthTest, VoicesAreTakenRoundRobin) {
    for (int i = 0; i < 16; ++i) synth->Play(40 + i, pure, 0.01f);
    EXPECT_EQ(synth->nextOscillatorIndex(), 16);
    synth->Play(90, pure, 0.01f);
    EXPECT_EQ(synth->nextOscillatorIndex(), 1);
    EXPECT_NEAR(synth->oscillator(0).f0, SoundSynthesizer::GetFrequency(90), 1e-2);
    EXPECT_NEAR(synth->oscillator(1).f0, SoundSynthesizer::GetFrequency(41), 1e-3);
}

TEST_F(SynthTest, PlayCopiesTheInstrumentIntoTheVoice) {
    const auto& i = synth->instruments[size_t(Type::Merge)];
    synth->Play(69, Type::Merge, 0.2f);
    const auto& o = synth->oscillator(0);
    float w = i.modFreqMultiplier * 440.0f * 3.1415927f * 2.0f;
    EXPECT_FLOAT_EQ(o.k1, w * w);
    EXPECT_EQ(o.p1, i.modAmp);
    EXPECT_EQ(o.d0, i.attn);
    EXPECT_EQ(o.d1, i.modAttn);
    EXPECT_EQ(o.a0, 0.2f);
    EXPECT_EQ(o.attackDuration, i.attackDuration);
}

TEST_F(SynthTest, BadInstrumentIndexStartsNothing) {
    int errors = platform::Log::Count(platform::LogType::Error);
    synth->Play(60, 99, 0.1f);
    synth->Play(60, -1, 0.1f);
    EXPECT_EQ(synth->nextOscillatorIndex(), 0);
    EXPECT_FALSE(synth->oncePlayed());
    EXPECT_EQ(platform::Log::Count(platform::LogType::Error), errors + 2);
}

TEST_F(SynthTest, CallbackLeavesTheBufferAloneUntilTheFirstNote) {
    std::vector<float> buf(512, 0.123f);
    synth->OnAudioFilterRead(buf.data(), 512, 2);
    for (float s : buf) ASSERT_EQ(s, 0.123f);
    // After a silent note every sample of every channel is written, silence included.
    synth->Play(69, pure, 0.0f);
    synth->OnAudioFilterRead(buf.data(), 512, 2);
    for (float s : buf) ASSERT_EQ(s, 0.0f);
    synth->Play(69, pure, 0.5f);
    synth->OnAudioFilterRead(buf.data(), 512, 2);
    for (int f = 0; f < 256; ++f) ASSERT_EQ(buf[size_t(2 * f)], buf[size_t(2 * f + 1)]);
    EXPECT_GT(audiotest::Peak(buf), 0.4f);
}

TEST_F(SynthTest, RenderedNoteHasItsFrequency) {
    for (int note : {57, 69, 76, 88}) {
        synth->Play(note, pure, 0.5f);
        auto out = Render(9600, 2);
        double hz = audiotest::ZeroCrossingHz(out, 0, 9600, 48000, 2, 1);
        double want = SoundSynthesizer::GetFrequency(note);
        EXPECT_NEAR(hz, want, want * 0.01) << note;
        // Silence the voice for the next case.
        synth->Play(note, pure, 0.0f);
        synth->Play(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 16; ++i) synth->Play(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

TEST_F(SynthTest, PureVoiceDecaysAndAttackRisesLinearly) {
    // A quarter of the sample rate puts every fourth sample on a crest, so those samples
    // trace the envelope: a 10 ms linear rise, then a0 shrinking by e^-2 per second.
    synth->Play(12000.0f, 12000.0f, 2.0f, 0.0f, 0.5f, 0.0f, 0.01f);
    auto out = Render(48000);
    for (int k = 0; k < 110; k += 10) {
        float t = float(4 * k + 2) / 48000.0f;
        EXPECT_NEAR(out[size_t(4 * k + 1)], 0.5f * std::exp(-2.0f * t) * t / 0.01f, 2e-3) << k;
    }
    // Later, float time makes the crests drift; a slower tone shows the envelope instead.
    for (int i = 0; i < 16; ++i) synth->Play(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    synth->Play(440.0f, 440.0f, 2.0f, 0.0f, 0.5f, 0.0f, 0.01f);
    out = Render(48000);
    EXPECT_NEAR(audiotest::Peak(out, 23000, 24000), 0.5f * std::exp(-2.0f * 23000.0f / 48000.0f),
                2e-3);
    EXPECT_NEAR(audiotest::Peak(out, 47000, 48000), 0.5f * std::exp(-2.0f * 47000.0f / 48000.0f),
                2e-3);
    // An attack of 0 gives full gain from the first sample and no division by zero.
    for (int i = 0; i < 16; ++i) synth->Play(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    synth->Play(12000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    out = Render(2);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 1.0f, 1e-4);
}

TEST_F(SynthTest, PureVoiceIsASineAtEveryPhase) {
    // Ten seconds of an undamped tone sweep the phase through tens of thousands of turns,
    // both signs of every half turn included.
    const float f0 = 3001.7f;
    synth->Play(f0, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f);
    auto out = Render(480000);
    const float w0 = f0 * 6.2831855f;
    float t = 0.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], 0.5 * std::sin(double(w0 * t)), 4e-6) << i;
        t += synth->deltaTime();
    }
}

TEST_F(SynthTest, BlockRendererMatchesTheVoiceByVoiceSteps) {
    auto* reference = scene.CreateObject("Reference")->AddComponent<SoundSynthesizer>();
    reference->SetEnabled(false);
    for (SoundSynthesizer* s : {synth, reference}) {
        for (int n = 0; n < 16; ++n) s->Play(36 + 3 * n, n % 12, 0.05f);
        s->StopAll();
    }
    std::vector<float> first(2);
    reference->OnAudioFilterRead(first.data(), 0, 2);  // hands the notes over, renders nothing
    auto out = Render(4800, 2);
    for (int f = 0; f < 4800; ++f) {
        float expect = reference->UpdateOsccilators();
        ASSERT_NEAR(out[size_t(2 * f)], expect, 2e-6) << f;
    }
}

TEST_F(SynthTest, StopAllFadesTheMasterAndTheNextNoteRestoresIt) {
    synth->Play(69, pure, 0.5f);
    synth->StopAll();
    Render(12000);  // 0.25 s
    EXPECT_NEAR(synth->Volume(), 0.37f, 0.005f);
    auto out = Render(48000);
    EXPECT_LT(audiotest::Peak(out, 47000), 0.01f);
    synth->Play(81, pure, 0.5f);
    EXPECT_EQ(synth->Volume(), 1.0f);
    out = Render(480);
    EXPECT_GT(audiotest::Peak(out), 0.45f);
}

// Headless, nobody hears the synthesizer: it skips its samples but still takes the notes
// and fades the master exactly as a rendered output would.
TEST_F(SynthTest, UnheardOutputTakesNotesAndFadesTheMasterToTheSameBits) {
    auto* pumped = scene.CreateObject("Pumped")->AddComponent<SoundSynthesizer>();
    ASSERT_EQ(platform::AudioSystem::output(), platform::AudioSystem::Output::NullPumped);
    for (SoundSynthesizer* s : {synth, pumped}) {
        s->Play(69, 0, 0.5f);
        s->StopAll();
    }
    for (int frame = 0; frame < 15; ++frame) {
        platform::AudioSystem::Frame(1.0f / 60.0f);
        std::vector<float> block(800);
        synth->OnAudioFilterRead(block.data(), 800, 1);
    }
    EXPECT_NEAR(pumped->Volume(), 0.37f, 0.005f);
    EXPECT_EQ(pumped->Volume(), synth->Volume());
}

TEST(SoundSynthesizerLifecycle, NotesBeforeStartAreDroppedAndTheMixerCallsItWhileActive) {
    platform::AudioSystem::Options o;
    o.headless = true;
    platform::AudioSystem::Start(o);
    platform::Scene scene;
    platform::GameObject* g = scene.CreateObject("Synth");
    g->SetActive(false);
    auto* synth = g->AddComponent<SoundSynthesizer>();
    synth->Play(69, 0, 0.5f);
    EXPECT_FALSE(synth->started());
    EXPECT_FALSE(synth->oncePlayed());
    g->SetActive(true);
    ASSERT_TRUE(synth->started());
    // Through the mixer the synthesizer adds to what the voices play.
    platform::AudioMixer& m = platform::AudioSystem::Mixer();
    int v = m.AcquireVoice();
    m.Play(v, audiotest::Constant(0.25f, 48000), 1.0f, 1.0f, true);
    std::vector<float> out(2 * 960);
    m.Render(out.data(), 960);
    for (float s : out) ASSERT_EQ(s, 0.25f);
    synth->Play(69, 0, 0.3f);
    m.Render(out.data(), 960);
    EXPECT_GT(audiotest::Peak(out), 0.4f);
    double hz = audiotest::ZeroCrossingHz(
        [&] {
            std::vector<float> centred(out);
            for (float& s : centred) s -= 0.25f;
            return centred;
        }(),
        0, 960, 48000, 2, 0);
    EXPECT_NEAR(hz, 440.0, 30.0);  // the Base instrument adds overtones; roughly its note
    // Inactive: the mixer no longer calls it.
    g->SetActive(false);
    m.Render(out.data(), 960);
    for (float s : out) ASSERT_EQ(s, 0.25f);
    scene.Clear();
    platform::AudioSystem::Shutdown();
}

}  // namespace
}  // namespace vantu
