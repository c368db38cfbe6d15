/*
 * Checks the audio system around the mixer: how its output is driven, how clips are loaded, and
 * how native voices and audio source components play on it. Most tests run headless, where sound
 * advances only when Frame is called with a time step, so playback positions can be computed
 * exactly. The device test is the exception: its output runs in real time, and the test has to
 * wait for progress. The system is global static state, which is why the fixture shuts it down
 * after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/assets/Assets.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTestUtil.h"
#include "platform/audio/NativeAudio.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace platform {
namespace {

using audiotest::Constant;

// Loads are unthreaded by default, so they complete during Frame calls and the tests stay
// deterministic.
AudioSystem::Options Headless(bool threadedLoads = false) {
    AudioSystem::Options o;
    o.headless = true;
    o.threadedLoads = threadedLoads;
    return o;
}

// TearDown also runs after a failed ASSERT, so a test that stops halfway does not leave a running
// system to the next one.
class AudioSystemTest : public ::testing::Test {
protected:
    void TearDown() override { AudioSystem::Shutdown(); }
};

TEST_F(AudioSystemTest, HeadlessOutputConsumesAFramesWorthPerFrame) {
    AudioSystem::Start(Headless());
    EXPECT_EQ(AudioSystem::output(), AudioSystem::Output::NullPumped);
    AudioMixer& m = AudioSystem::Mixer();
    int v = m.AcquireVoice();
    m.Play(v, Constant(0.1f, 48000 * 10), 1.0f, 1.0f, false);
    for (int i = 0; i < 60; ++i) AudioSystem::Frame(1.0f / 60.0f);
    // Sixty steps of 800 frames make one second. The tolerance of two frames absorbs the rounding
    // of 1/60 in float.
    EXPECT_NEAR(m.PlayPosition(v), 1.0f, 2.0f / 48000);
    // A hitch does not make the sound race ahead.
    AudioSystem::Frame(5.0f);
    // The 5 s step moves the sound by only 0.25 s, so a single Frame call consumes at most that
    // much here.
    EXPECT_NEAR(m.PlayPosition(v), 1.25f, 2.0f / 48000);
}

struct BlockKinds : AudioFilter {
    int heard = 0, unheard = 0;
    void OnAudioFilterRead(float*, int, int) override { ++heard; }
    void OnAudioFilterUnheard(float*, int, int) override { ++unheard; }
};

TEST_F(AudioSystemTest, HeadlessFiltersSkipTheirSamplesUnlessAskedToRender) {
    for (bool render : {false, true}) {
        AudioSystem::Options o = Headless();
        o.renderUnheard = render;
        AudioSystem::Start(o);
        BlockKinds f;
        AudioSystem::Mixer().AddFilter(&f);
        for (int i = 0; i < 3; ++i) AudioSystem::Frame(1.0f / 60.0f);
        EXPECT_EQ(f.heard, render ? 3 : 0) << render;
        EXPECT_EQ(f.unheard, render ? 0 : 3) << render;
        // Shut down inside the loop, while the filter whose address the mixer was given is still
        // in scope. The next pass then starts afresh with the other option.
        AudioSystem::Shutdown();
    }
}

TEST_F(AudioSystemTest, DeviceOutputPlaysInRealTimeAndSurvivesLosingIt) {
    // SDL's dummy driver stands in for real hardware. The variable has to be set before Start
    // opens the device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioSystem::Options o;
    AudioSystem::Start(o);
    ASSERT_NE(AudioSystem::output(), AudioSystem::Output::NullPumped);
    AudioMixer& m = AudioSystem::Mixer();
    EXPECT_EQ(m.sampleRate(), 48000);
    int v = m.AcquireVoice();
    m.Play(v, Constant(0.1f, 48000 * 30), 1.0f, 1.0f, false);
    // Polls for up to about 2 s instead of sleeping for a fixed time, and returns the last
    // position whether or not it moved, leaving the verdict to the caller. No Frame call is
    // needed, as the output consumes samples by itself.
    auto waitForProgress = [&](float from) {
        for (int i = 0; i < 200 && m.PlayPosition(v) <= from; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m.PlayPosition(v);
    };
    float before = waitForProgress(0.0f);
    EXPECT_GT(before, 0.0f) << "the output thread never consumed samples";
    AudioSystem::SimulateDeviceLost();
    // The replacement output is expected only after the next Frame, not at the moment of the loss.
    AudioSystem::Frame(0.016f);
    EXPECT_EQ(AudioSystem::output(), AudioSystem::Output::NullRealtime);
    EXPECT_TRUE(m.IsPlaying(v));
    // Progress is measured from the position before the loss, so the same voice must carry on in
    // the same mixer.
    EXPECT_GT(waitForProgress(before + 0.05f), before + 0.05f) << "the null device is not running";
}

TEST_F(AudioSystemTest, MixerStartsHeadlessWhenNobodyStartedIt) {
    // Shutdown must be harmless when nothing is running, and TearDown will call it again.
    AudioSystem::Shutdown();
    EXPECT_FALSE(AudioSystem::started());
    EXPECT_EQ(AudioSystem::SampleRate(), 48000);
    EXPECT_EQ(AudioSystem::output(), AudioSystem::Output::NullPumped);
}

// A paced loader (a page's) leaves the first frame's loads alone, then works through the
// queue a few per frame; the plain one finishes everything in the next frame.
TEST_F(AudioSystemTest, PacedClipLoadsWaitOutTheFirstFrame) {
    audiotest::TempDir dir("paced");
    for (int i = 0; i < 3; ++i)
        dir.WriteWav("Snd/beep" + std::to_string(i), audiotest::Sine(440, 0.1));
    Assets::AddSearchPath(dir.path);
    for (bool paced : {false, true}) {
        ClipLoader loader(false, paced);
        std::vector<std::shared_ptr<ClipLoadRequest>> loads;
        for (int i = 0; i < 3; ++i) loads.push_back(loader.Load("Snd/beep" + std::to_string(i)));
        // The loader is polled by hand, so each Poll stands for one frame.
        loader.Poll();
        EXPECT_EQ(loads[0]->isDone(), !paced) << paced;
        EXPECT_EQ(loads[2]->isDone(), !paced) << paced;
        int polls = 1;
        // The limit of 10 turns a stuck queue into a failed check instead of an endless loop.
        while (!loads[2]->isDone() && polls < 10) {
            loader.Poll();
            ++polls;
            EXPECT_TRUE(loads[0]->isDone()) << "the oldest load goes first";
        }
        for (auto& l : loads) EXPECT_EQ(l->status(), ClipLoadRequest::Status::Loaded) << paced;
        // A paced loader may need 4 polls: the idle first one, then at worst one for each of the
        // three loads.
        EXPECT_LE(polls, paced ? 4 : 1);
    }
}

TEST_F(AudioSystemTest, ClipLoadsReportSoundMissingAndOtherAssets) {
    audiotest::TempDir dir("loads");
    dir.WriteWav("Snd/beep", audiotest::Sine(440, 0.1));
    std::ofstream(dir.path / "Snd" / "text.json") << "{}";
    Assets::AddSearchPath(dir.path);
    for (bool threaded : {true, false}) {
        AudioSystem::Start(Headless(threaded));
        ClipLoader& loader = AudioSystem::Loader();
        auto ok = loader.Load("Snd/beep");
        auto missing = loader.Load("Snd/none");
        auto text = loader.Load("Snd/text");
        // A path that climbs out of the search folder is reported as missing, just like a name
        // that does not exist.
        auto escape = loader.Load("../outside");
        // Checked only without threads, since a worker could finish the load before this line
        // runs.
        if (!threaded) {
            EXPECT_FALSE(ok->isDone()) << "work waits for the next frame";
        }
        // Frame moves unthreaded loads along, while the short sleep gives a worker thread time.
        // The round limit keeps a lost request from hanging the test.
        for (int i = 0;
             i < 500 && !(ok->isDone() && missing->isDone() && text->isDone() && escape->isDone());
             ++i) {
            AudioSystem::Frame(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        using S = ClipLoadRequest::Status;
        ASSERT_EQ(ok->status(), S::Loaded) << threaded;
        EXPECT_EQ(ok->clip()->frames(), 4800);
        EXPECT_EQ(ok->clip()->name(), "Snd/beep");
        EXPECT_EQ(missing->status(), S::Missing);
        EXPECT_EQ(text->status(), S::WrongType);
        EXPECT_EQ(text->assetType(), "TextAsset");
        EXPECT_EQ(escape->status(), S::Missing);
    }
}

TEST_F(AudioSystemTest, NativeVoicesPlayPreparedCopiesAndRunOut) {
    AudioSystem::Options o = Headless();
    // The reserved voices are the pool that native playback draws from, so a third request must
    // fail.
    o.reservedVoices = 2;
    AudioSystem::Start(o);
    NativeAudio::Initialize();
    auto clip = Constant(0.2f, 2400, 24000);  // 0.1 s at half the output rate
    NativeAudioPointer p = NativeAudio::Load(*clip);
    ASSERT_TRUE(p.IsValid());
    EXPECT_NEAR(NativeAudio::Length(p), 0.1f, 1e-4);
    NativeSource a = NativeAudio::Play(NativeAudio::GetFreeSource(), p, 1.0f);
    NativeSource b = NativeAudio::Play(NativeAudio::GetFreeSource(), p, 1.0f);
    ASSERT_TRUE(a.IsValid());
    ASSERT_TRUE(b.IsValid());
    EXPECT_NE(a.index, b.index);
    EXPECT_FALSE(NativeAudio::GetFreeSource().IsValid());
    // Nothing has been pumped since Play, so the position is still zero.
    EXPECT_EQ(NativeAudio::GetPlaybackTime(a), 0.0f);
    AudioSystem::Frame(0.05f);
    EXPECT_NEAR(NativeAudio::GetPlaybackTime(a), 0.05f, 1e-3);
    NativeAudio::Stop(b);
    // Voice a was at 0.05 s of a 0.1 s clip, so this step carries it past the end.
    AudioSystem::Frame(0.1f);
    // A finished source reports 0, not the clip's length, so HasFinished is what tells an ended
    // source from one that has not begun.
    EXPECT_EQ(NativeAudio::GetPlaybackTime(a), 0.0f);
    EXPECT_TRUE(NativeAudio::HasFinished(a));
    // A voice that was stopped does not count as finished, the same rule the mixer follows.
    EXPECT_FALSE(NativeAudio::HasFinished(b));
    // Both voices are free again; a newer play on a's voice makes a stale handle inert.
    NativeSource c = NativeAudio::Play(NativeAudio::GetFreeSource(), p, 1.0f);
    ASSERT_TRUE(c.IsValid());
    // Either voice may be handed out again, so pick the old handle whose index matches the new
    // one. Stopping through it must leave c playing, which shows that a handle is matched by more
    // than its index.
    NativeSource stale = c.index == a.index ? a : b;
    NativeAudio::Stop(stale);
    AudioSystem::Frame(0.02f);
    EXPECT_GT(NativeAudio::GetPlaybackTime(c), 0.0f);
    NativeAudio::Dispose();
    EXPECT_FALSE(NativeAudio::GetFreeSource().IsValid());
}

// The player keeps its own clip at the output rate: a clip already at that rate is
// shared, a clip at another rate is resampled once; both play for the same length.
TEST_F(AudioSystemTest, NativePlayerSharesClipsAtTheOutputRate) {
    AudioSystem::Start(Headless());
    NativeAudio::Initialize();
    auto atRate = Constant(0.2f, AudioSystem::SampleRate() / 10, AudioSystem::SampleRate());
    auto slower = Constant(0.2f, 2400, 24000);
    NativeAudioPointer shared = NativeAudio::Load(atRate);
    NativeAudioPointer resampled = NativeAudio::Load(slower);
    ASSERT_TRUE(shared.IsValid());
    ASSERT_TRUE(resampled.IsValid());
    // One reference is the test's and the other the player's, which proves that no copy was made.
    EXPECT_EQ(atRate.use_count(), 2);
    // The player holds only its resampled version and keeps no reference to the source clip.
    EXPECT_EQ(slower.use_count(), 1);
    EXPECT_NEAR(NativeAudio::Length(shared), 0.1f, 1e-4);
    EXPECT_NEAR(NativeAudio::Length(resampled), 0.1f, 1e-4);
    NativeAudio::Unload(shared);
    EXPECT_EQ(atRate.use_count(), 1);
    EXPECT_FALSE(NativeAudio::Load(AudioClipPtr()).IsValid());
    NativeAudio::Dispose();
}

TEST_F(AudioSystemTest, AudioSourcePlaysOnAVoiceAndStopsWhenDisabled) {
    AudioSystem::Start(Headless());
    Scene scene;
    GameObject* g = scene.CreateObject("Speaker");
    auto* src = g->AddComponent<AudioSource>();
    src->SetClip(Constant(0.1f, 48000));
    src->SetLoop(true);
    src->SetPitch(2.0f);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->time(), 0.0f);
    AudioSystem::Frame(0.25f);
    // Time is counted in clip seconds, so pitch 2 doubles it: 0.25 s of output gives 0.5 s. The
    // clip lasts 1 s, so the loop has not wrapped yet.
    EXPECT_NEAR(src->time(), 0.5f, 1e-3);
    g->SetActive(false);
    EXPECT_FALSE(src->isPlaying());
    // A clone gets its own voice.
    g->SetActive(true);
    // Played again so that the source is sounding when it is cloned. The copy must take over loop
    // and pitch but not the playing state.
    src->Play();
    GameObject* copy = scene.Clone(*g);
    auto* other = copy->GetComponent<AudioSource>();
    EXPECT_FALSE(other->isPlaying());
    EXPECT_TRUE(other->loop());
    EXPECT_EQ(other->pitch(), 2.0f);
    other->Play();
    // If the two shared a voice, stopping the original would silence the copy as well.
    src->Stop();
    EXPECT_TRUE(other->isPlaying());
    EXPECT_FALSE(src->isPlaying());
}

}  // namespace
}  // namespace platform
