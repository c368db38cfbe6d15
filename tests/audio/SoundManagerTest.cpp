/*
 * Checks the sound manager's rules for effects and music against a headless audio system, with
 * time moved by hand so that fades, delays and clip ends fall on known frames. Short generated WAV
 * files are written once for the suite, while each test gets a new scene, manager and log
 * listener. A typical test preloads clips, takes one step so that they finish loading, issues play
 * or stop calls, runs for a stretch and reads the channels' state. Several checks read the
 * manager's public fields directly, so they depend on channel order as well as on what is heard.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "audio/SoundManager.h"
#include "platform/assets/Assets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTestUtil.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace vantu {
namespace {

constexpr int kNone = SoundManager::kNoChannel;

// Clips "T/lenN" last N seconds, "T/tiny" 5 ms, "T/c0".."T/c32" 10 ms each.
struct Fixtures {
    audiotest::TempDir dir{"sounds"};
    Fixtures() {
        for (int n = 1; n <= 5; ++n)
            dir.WriteWav("T/len" + std::to_string(n), audiotest::Sine(300, n));
        dir.WriteWav("T/tiny", audiotest::Sine(300, 0.005));
        for (int i = 0; i <= 32; ++i)
            dir.WriteWav("T/c" + std::to_string(i), audiotest::Sine(300, 0.01));
        // An asset that exists but is no sound, for the wrong-type case.
        std::ofstream(dir.path / "T" / "text.json") << "{}";
        platform::Assets::AddSearchPath(dir.path);
    }
};

// The WAV files are shared by the suite because no test changes them; the audio system and the
// manager are rebuilt for each test, so channel numbers start again from 0.
class SoundManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures = new Fixtures(); }
    static void TearDownTestSuite() {
        delete fixtures;
        fixtures = nullptr;
    }
    void SetUp() override {
        platform::AudioSystem::Options o;
        o.headless = true;
        // Loads then happen inside Step rather than on another thread, so a clip requested in a
        // test is still loading until the next Step.
        o.threadedLoads = false;
        platform::AudioSystem::Start(o);
        // The clock is static and keeps the previous test's value; it has to agree with `now`,
        // which starts at 0.
        platform::Time::SetRealtime(0.0f);
        auto m = std::make_unique<SoundManager>();
        m->assetRootPath = "T";
        // Leaves ManualUpdate as the way to advance the manager, so a test decides exactly how
        // many updates have run.
        m->autoUpdate = false;
        // The root path and update mode are set before this call because adding the component
        // starts it and builds its clip manager. The object takes ownership; `sm` is a plain
        // pointer, valid until the scene is cleared.
        sm = static_cast<SoundManager*>(scene.CreateObject("Sound")->AddComponent(std::move(m)));
        logId = platform::Log::Subscribe([this](const std::string& msg, const std::string&,
                                                platform::LogType) { logs.push_back(msg); });
    }
    void TearDown() override {
        // The listener captures this fixture, so it is removed before anything else is torn down
        // and can't be called afterwards.
        platform::Log::Unsubscribe(logId);
        scene.Clear();
        platform::AudioSystem::Shutdown();
    }
    // One frame: loads and audio advance, then the manager.
    void Step(float dt) {
        // The clock moves before audio and manager are updated, so both see the new time within
        // the same frame.
        now += dt;
        platform::Time::SetRealtime(now);
        platform::AudioSystem::Frame(dt);
        sm->ManualUpdate(dt);
    }
    void Run(float seconds, float dt = 0.01f) {
        // The small margin absorbs rounding in the summed float time, which could otherwise add a
        // frame: Run(0.1f) makes 10 steps of 0.01.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) Step(dt);
    }
    bool Logged(const std::string& text) const {
        for (auto& l : logs)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    Channel& Se(int i) { return *sm->seChannels[size_t(i)]; }
    Channel& Bgm(int i) { return *sm->bgmChannels[i]; }

    static Fixtures* fixtures;
    platform::Scene scene;
    SoundManager* sm = nullptr;
    float now = 0.0f;
    int logId = 0;
    std::vector<std::string> logs;
};
Fixtures* SoundManagerTest::fixtures = nullptr;

TEST_F(SoundManagerTest, StartUpBuildsNamedChannelsUnderTheManager) {
    platform::GameObject* g = sm->gameObject();
    for (const char* name : {"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel3"}) {
        platform::GameObject* c = g->Find(name);
        ASSERT_TRUE(c) << name;
        EXPECT_TRUE(c->GetComponent<platform::AudioSource>()) << name;
    }
    EXPECT_EQ(sm->seChannels.size(), 4u);
    // The root was given as "T"; the separator is added at start-up.
    EXPECT_EQ(sm->clipManager->rootPath, "T/");
}

TEST_F(SoundManagerTest, FifthEffectTakesTheChannelThatEndsSoonest) {
    sm->Preload(std::vector<std::string>{"len3", "len1", "len2", "len4", "len5"});
    Step(0.01f);
    EXPECT_EQ(sm->PlaySe("len3"), 0);
    EXPECT_EQ(sm->PlaySe("len1"), 1);
    EXPECT_EQ(sm->PlaySe("len2"), 2);
    EXPECT_EQ(sm->PlaySe("len4"), 3);
    Run(0.1f);
    // After 0.1 s the four clips have about 2.9, 0.9, 1.9 and 3.9 s left, so channel 1 is the one
    // to give up.
    EXPECT_EQ(sm->PlaySe("len5"), 1);
    EXPECT_EQ(Se(1).ClipName(), "len5");
    EXPECT_TRUE(sm->SePlaying("len5"));
    EXPECT_FALSE(sm->SePlaying("len1"));
}

TEST_F(SoundManagerTest, StopSameRestartsOnTheSameChannel) {
    sm->Preload(std::vector<std::string>{"len1", "len2"});
    Step(0.01f);
    EXPECT_EQ(sm->PlaySe("len1"), 0);
    EXPECT_EQ(sm->PlaySe("len2"), 1);
    Run(0.2f);
    EXPECT_EQ(sm->PlaySe("len2"), 1);
    EXPECT_EQ(Se(1).source->time(), 0.0f) << "restarted from the beginning";
    // The restart must release the old hold on the clip before taking a new one, or the count
    // would climb and the clip could never be evicted.
    EXPECT_EQ(sm->clipManager->Find("len2")->referenceCount, 1);
    // With the fourth argument false the playing copy is left alone and a free channel is taken,
    // so two channels now hold the clip.
    EXPECT_EQ(sm->PlaySe("len2", 0.0f, false, false), 2);
    EXPECT_EQ(sm->clipManager->Find("len2")->referenceCount, 2);
}

TEST_F(SoundManagerTest, FourLoopsRefuseAFifthEffect) {
    // A loop has no end to compare, so none of these four channels may be taken over.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sm->PlaySe("len" + std::to_string(i + 1), 0.0f, true), i);
    Step(0.01f);
    int clips = sm->clipManager->Count();
    EXPECT_EQ(sm->PlaySe("len5"), kNone);
    EXPECT_EQ(sm->clipManager->Count(), clips) << "a refused effect loads nothing";
    sm->StopAllLoopSe();
    EXPECT_EQ(sm->PlaySe("len5"), 0);
}

// The clip, master and group volumes add up in decibels, and a sum of -80 or less counts as
// silent: -40 and -40 is refused, -40 and -39 plays. Music follows the same rule as effects.
TEST_F(SoundManagerTest, SilentOrMutedEffectsAreRefused) {
    struct Case {
        float volume, master, se;
        bool muted;
        bool plays;
    } cases[] = {
        {-80.0f, 0.0f, 0.0f, false, false},   {-79.9f, 0.0f, 0.0f, false, true},
        {0.0f, -40.0f, -40.0f, false, false}, {0.0f, -40.0f, -39.0f, false, true},
        {0.0f, 0.0f, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        sm->StopAllSe();
        sm->masterVolume = c.master;
        sm->seVolume = c.se;
        sm->bgmVolume = c.se;
        sm->muted = c.muted;
        int r = sm->PlaySe("len1", c.volume);
        EXPECT_EQ(r != kNone, c.plays) << c.volume << " " << c.master << " " << c.se;
        sm->PlayBgm("len2", c.volume);
        EXPECT_EQ(sm->BgmName() == "len2", c.plays) << c.volume << " " << c.master << " " << c.se;
        // Stopping and then stepping clears the music name, so the next case can't pass on what
        // this one left behind.
        sm->StopBgm(0.0f);
        Step(0.01f);
    }
}

TEST_F(SoundManagerTest, MissingOrWrongClipsLogAndPlayNothing) {
    // A channel is handed out although the file is missing, since the failure shows up only when
    // the load runs in the next Step.
    EXPECT_EQ(sm->PlaySe("nope"), 0);
    EXPECT_TRUE(sm->IsClipLoading("nope"));
    Step(0.01f);
    EXPECT_TRUE(Logged("can't load asset name=nope"));
    EXPECT_FALSE(sm->IsClipLoading("nope"));
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_FALSE(Se(0).source->isPlaying());
    // Later requests for the failed clip do nothing at all.
    size_t logged = logs.size();
    EXPECT_EQ(sm->PlaySe("nope"), 0);
    Step(0.01f);
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_EQ(logs.size(), logged);
    sm->PlaySe("text");
    Step(0.01f);
    EXPECT_TRUE(Logged("the asset is not AudioClip type=TextAsset"));
    // Once no channel holds them, failed clips are evicted like any other unused clip.
    sm->PlaySe("len1");
    sm->UnloadUnused();
    EXPECT_FALSE(sm->clipManager->Find("nope"));
    EXPECT_FALSE(sm->clipManager->Find("text"));
    EXPECT_TRUE(sm->clipManager->Find("len1"));
}

TEST_F(SoundManagerTest, DelayedEffectStartsWhenItsDelayHasPassed) {
    sm->Preload("len1");
    Step(0.01f);
    // The last argument is the delay of 0.2 s: the channel is taken at once, is still silent after
    // 0.15 s and plays by 0.25 s.
    sm->PlaySe("len1", 0.0f, false, true, 1.0f, 0.2f);
    EXPECT_TRUE(Se(0).Busy());
    Run(0.15f);
    EXPECT_FALSE(Se(0).Playing);
    Run(0.1f);
    EXPECT_TRUE(Se(0).Playing);
    EXPECT_TRUE(Se(0).source->isPlaying());
}

TEST_F(SoundManagerTest, EffectsEndByThemselvesEvenWhenShorterThanAFrame) {
    sm->Preload(std::vector<std::string>{"len1", "tiny"});
    Step(0.01f);
    sm->PlaySe("len1");
    sm->PlaySe("tiny");
    Step(0.05f);
    EXPECT_TRUE(Se(0).Playing);
    EXPECT_FALSE(Se(1).Busy()) << "a sound over within one frame must free its channel";
    // Together with the 0.05 s step this makes 1.05 s, just past the end of the one-second clip,
    // whose hold must then be released.
    Run(1.0f, 0.05f);
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_EQ(sm->clipManager->Find("len1")->referenceCount, 0);
}

TEST_F(SoundManagerTest, NativeEffectsPlayOnReservedVoicesAndEnd) {
    // The final argument asks for a native voice. The clip's one second is over by the last check,
    // after about 1.12 s of steps.
    EXPECT_EQ(sm->PlaySe("len1", 0.0f, false, true, 1.0f, 0.0f, true), 0);
    Step(0.01f);
    ASSERT_TRUE(Se(0).Playing);
    EXPECT_TRUE(Se(0).nativeSource.IsValid());
    EXPECT_FALSE(Se(0).source->isPlaying()) << "the engine source stays idle";
    Run(0.5f);
    sm->SetSeVolume(0, -20.0f);
    Step(0.01f);
    EXPECT_NEAR(Se(0).Volume, -20.0f, 1e-4);
    Run(0.6f);
    EXPECT_FALSE(Se(0).Busy());
}

TEST_F(SoundManagerTest, StopSeFadesInDecibelsPerSecond) {
    sm->Preload(std::vector<std::string>{"len5", "len4"});
    Step(0.01f);
    sm->PlaySe("len5", 0.0f, true);
    sm->PlaySe("len4", 0.0f, true);
    Step(0.01f);
    // Fading over 2 s covers 80 dB at 40 dB per second, so after 1 s the level is -40 dB, a gain
    // of 0.01. Both effects loop, so only the fade can end them.
    sm->StopSe(0, 2.0f);
    Run(1.0f);
    EXPECT_NEAR(Se(0).fadedVolume, -40.0f, 0.1f);
    EXPECT_NEAR(Se(0).source->volume(), SoundManager::FromDecibel(-40.0f), 1e-4);
    EXPECT_TRUE(Se(0).Playing);
    Run(1.05f);
    EXPECT_FALSE(Se(0).Busy());
    // The default duration 0 stops at the next update, even one of zero length.
    sm->StopSe(1);
    EXPECT_TRUE(Se(1).Playing);
    sm->ManualUpdate(0.0f);
    EXPECT_FALSE(Se(1).Busy());
    // Out-of-range channels are ignored.
    sm->StopSe(7);
    sm->SetSeVolume(-1, 0.0f);
    sm->SetSePitch(4, 2.0f);
}

TEST_F(SoundManagerTest, StopSeByNameFadesEveryChannelHoldingIt) {
    sm->Preload("len5");
    Step(0.01f);
    // The fourth argument is false so that the second request takes another channel instead of
    // restarting the first.
    sm->PlaySe("len5", 0.0f, true, false);
    sm->PlaySe("len5", 0.0f, true, false);
    sm->PlaySe("len4", 0.0f, true, false);
    Step(0.01f);
    sm->StopSe("len5", 0.5f);
    Run(0.6f);
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_FALSE(Se(1).Busy());
    EXPECT_TRUE(Se(2).Busy());
}

TEST_F(SoundManagerTest, MusicCrossFadesOutThenStartsTheNext) {
    sm->Preload(std::vector<std::string>{"len4", "len2"});
    Step(0.01f);
    sm->PlayBgm("len4");
    EXPECT_TRUE(sm->BgmPlaying()) << "nothing to fade out: starts at once";
    EXPECT_EQ(sm->BgmName(), "len4");
    EXPECT_TRUE(sm->BgmLooping());
    Run(1.0f);
    Channel& old = Bgm(0);
    sm->PlayBgm("len2");
    EXPECT_EQ(sm->BgmName(), "len2");
    // The default fade-out lasts 0.5 s: 80 dB / 0.5 s = 160 dB per second. It is at -40 dB after
    // 0.25 s, still playing at 0.45 s and over by 0.52 s, which is when the next music may start.
    EXPECT_FLOAT_EQ(old.fadeSpeed, -160.0f);
    Run(0.25f);
    EXPECT_NEAR(old.fadedVolume, -40.0f, 0.5f);
    EXPECT_FALSE(Bgm(1).Playing);
    Run(0.2f);
    EXPECT_TRUE(old.Playing);
    EXPECT_FALSE(Bgm(1).Playing);
    Run(0.07f);
    EXPECT_FALSE(old.Busy());
    EXPECT_TRUE(Bgm(1).Playing);
    EXPECT_EQ(Bgm(1).fadedVolume, 0.0f);
    // The same music again changes nothing; without ignoreSame it restarts.
    int next = sm->nextBgmChannelIndex;
    sm->PlayBgm("len2");
    EXPECT_EQ(sm->nextBgmChannelIndex, next);
    // The last argument turns ignoreSame off. The two music channels take turns, so the restarted
    // clip lands on channel 0 while channel 1 fades out.
    sm->PlayBgm("len2", 0.0f, true, 0.5f, 0.0f, 0.0f, false);
    EXPECT_NE(sm->nextBgmChannelIndex, next);
    Run(0.55f);
    EXPECT_EQ(sm->BgmName(), "len2");
    EXPECT_TRUE(Bgm(0).Playing);
    EXPECT_FALSE(Bgm(1).Busy());
}

TEST_F(SoundManagerTest, OverlapStartsTheNewMusicEarlier) {
    sm->Preload(std::vector<std::string>{"len4", "len2"});
    Step(0.01f);
    sm->PlayBgm("len4");
    Run(0.5f);
    // A 1 s fade-out with 0.4 s of overlap lets the new music in after 0.6 s, between the checks
    // at 0.55 s and 0.65 s.
    sm->PlayBgm("len2", 0.0f, true, 1.0f, 0.0f, 0.4f);
    Run(0.55f);
    EXPECT_FALSE(Bgm(1).Playing);
    Run(0.1f);
    EXPECT_TRUE(Bgm(1).Playing);
    EXPECT_TRUE(Bgm(0).Playing) << "both play during the overlap";
}

TEST_F(SoundManagerTest, FadeInRisesFromSilenceAtItsRate) {
    sm->Preload("len4");
    Step(0.01f);
    // Rising from -80 dB over 2 s gives 40 dB per second; the later run goes past 2 s to show that
    // the level stops at 0 dB.
    sm->PlayBgm("len4", 0.0f, true, 0.5f, 2.0f);
    Channel& c = Bgm(0);
    EXPECT_EQ(c.fadedVolume, -80.0f);
    EXPECT_FLOAT_EQ(c.fadeSpeed, 40.0f);
    Run(1.0f);
    EXPECT_NEAR(c.fadedVolume, -40.0f, 0.5f);
    EXPECT_NEAR(c.source->volume(), SoundManager::FromDecibel(c.fadedVolume), 1e-5);
    Run(1.5f);
    EXPECT_EQ(c.fadedVolume, 0.0f);
    EXPECT_NEAR(c.source->volume(), 1.0f, 1e-6);
}

TEST_F(SoundManagerTest, ReservedMusicWaitsForTheCurrentOneToEnd) {
    sm->Preload(std::vector<std::string>{"len1", "len2"});
    Step(0.01f);
    sm->PlayBgm("len1", 0.0f, false);
    Run(0.3f);
    // The reserved clip takes the second channel paused, and its name is reported at once, though
    // the first clip has about 0.7 s left to play.
    sm->ReserveBgm("len2");
    EXPECT_TRUE(sm->bgmReserved);
    EXPECT_EQ(sm->BgmName(), "len2");
    Run(0.5f);
    EXPECT_TRUE(Bgm(0).Playing) << "the current music keeps playing";
    EXPECT_TRUE(Bgm(1).paused);
    EXPECT_FALSE(Bgm(1).Playing);
    Run(0.3f);
    EXPECT_FALSE(Bgm(0).Busy());
    EXPECT_FALSE(sm->bgmReserved);
    // One more update is allowed between the end of the old music and the check that the reserved
    // one plays.
    Step(0.01f);
    EXPECT_TRUE(Bgm(1).Playing);
}

TEST_F(SoundManagerTest, StopAllFadesTheMusicAndCutsEffects) {
    sm->Preload(std::vector<std::string>{"len4", "len5"});
    Step(0.01f);
    sm->PlayBgm("len4");
    sm->PlaySe("len5", 0.0f, true);
    Step(0.01f);
    sm->StopAll();
    EXPECT_FALSE(Se(0).Busy());
    EXPECT_TRUE(sm->BgmPlaying());
    // The name is cleared as soon as the stop is asked for, while the music itself is still fading
    // for 0.5 s.
    EXPECT_EQ(sm->BgmName(), "");
    Run(0.52f);
    EXPECT_FALSE(sm->BgmPlaying());
    sm->PlayBgm("len4");
    Step(0.01f);
    sm->StopAll(true);
    // With true there is no fade, so an update of zero length is enough to end the music.
    Step(0.0f);
    EXPECT_FALSE(sm->BgmPlaying());
}

TEST_F(SoundManagerTest, CacheEvictsTheLeastRecentUnusedLoadedClip) {
    sm->PlaySe("len5", 0.0f, true);  // held by a channel the whole time
    for (int i = 0; i < 32; ++i) sm->Preload("c" + std::to_string(i));
    EXPECT_EQ(sm->clipManager->Count(), 33);
    // An update without an audio frame: nothing has loaded yet, so the count stays one above the
    // limit of 32.
    sm->ManualUpdate(0.0f);
    EXPECT_EQ(sm->clipManager->Count(), 33) << "clips still loading are kept";
    Step(0.01f);
    EXPECT_EQ(sm->clipManager->Count(), 32);
    EXPECT_TRUE(sm->clipManager->Find("len5"));
    // len5 is older than c0 but a channel holds it, so the oldest unheld clip goes instead.
    EXPECT_FALSE(sm->clipManager->Find("c0"));
    // Requesting a clip again makes it recent.
    sm->Preload("c1");
    // This brings the count to 33 again. c1 has just been renewed, which leaves c2 as the oldest.
    sm->Preload("c32");
    Step(0.01f);
    EXPECT_TRUE(sm->clipManager->Find("c1"));
    EXPECT_FALSE(sm->clipManager->Find("c2"));
    EXPECT_EQ(sm->clipManager->GetClipLength("c3"), 0.01f);
    EXPECT_EQ(sm->clipManager->GetClipLength("unknown"), 0.0f);
    // Unloads an unheld clip at once, even though the cache is within its limit.
    sm->clipManager->TryUnload("c3");
    EXPECT_FALSE(sm->clipManager->Find("c3"));
}

TEST(SoundManagerStatic, DecibelConversions) {
    struct Case {
        float value, db;
    } cases[] = {{1.0f, 0.0f}, {0.5f, -6.0206f}, {0.1f, -20.0f}, {10.0f, 20.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SoundManager::ToDecibel(c.value), c.db, 1e-3);
        EXPECT_NEAR(SoundManager::FromDecibel(c.db), c.value, 1e-4);
    }
    // Zero and negative values have no logarithm to use, so they give the lowest finite float
    // rather than minus infinity or NaN.
    EXPECT_EQ(SoundManager::ToDecibel(0.0f), -3.4028235e38f);
    EXPECT_EQ(SoundManager::ToDecibel(-1.0f), -3.4028235e38f);
}

}  // namespace
}  // namespace vantu
