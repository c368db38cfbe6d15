// The sounds the build generates: every name the game plays exists and sounds clean.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/assets/Assets.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTestUtil.h"
#include "platform/audio/WavCodec.h"

namespace platform {
namespace {

std::vector<std::string> GameSoundNames() {
    std::vector<std::string> names;
    for (const char* s : {"_m5", "_m4", "_m3", "_m2", "_m1", "", "_p1", "_p2", "_p3", "_p4"})
        names.push_back(std::string("ForNative/Pop (6)") + s);
    names.push_back("ForNative/Pop (4)");
    for (int i = 1; i <= 10; ++i) {
        names.push_back("ForNative/Pop (4)_p" + std::to_string(i));
        names.push_back("ForNative/Pop (4)_m" + std::to_string(i));
    }
    for (const char* s :
         {"ForNative/footstep_water_splash_med_wading_07", "ForNative/ui_menu_popup_03",
          "ForNative/car_goal", "ForNative/Glass_broken_soft_6", "ForNative/Glass_explosion_1",
          "level_complete", "Bgm/bgm_main"})
        names.push_back(s);
    return names;
}

AudioClipPtr Read(const std::string& name) {
    std::filesystem::path f =
        std::filesystem::path(AudioSystem::GeneratedAssetsFolder()) / "Sounds" / (name + ".wav");
    auto r = WavCodec::ReadFile(f, name);
    return r.clip;
}

TEST(GeneratedSounds, EveryGameSoundExistsWithCleanEdgesAndHeadroom) {
    const float kMinus1Db = std::pow(10.0f, -1.0f / 20.0f);
    auto names = GameSoundNames();
    EXPECT_EQ(names.size(), 38u);
    for (const std::string& name : names) {
        AudioClipPtr c = Read(name);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->sampleRate(), 48000) << name;
        EXPECT_GT(c->length(), 0.1f) << name;
        const auto& s = c->samples();
        float peak = audiotest::Peak(s);
        EXPECT_LT(peak, kMinus1Db) << name;
        EXPECT_GT(peak, 0.3f) << name << " is too quiet";
        // Edges fade from and to silence: no click when a voice starts or ends.
        EXPECT_LT(std::fabs(s.front()), 1e-3f) << name;
        EXPECT_LT(std::fabs(s.back()), 1e-3f) << name;
        EXPECT_LT(audiotest::Peak(s, 0, 24), 0.05f) << name;
        EXPECT_LT(audiotest::Peak(s, s.size() - 24), 0.05f) << name;
    }
}

TEST(GeneratedSounds, NothingClicksInsideTheSoundsAndNoiseStaysOutOfTheTopOctave) {
    // Tonal sounds have no partial near 16-19 kHz: energy there is a note cut off hard or an
    // envelope that jumps. The splash is filtered noise and must not hiss up there either.
    struct Case {
        std::string name;
        double limitDb;
    };
    std::vector<Case> cases;
    for (const std::string& name : GameSoundNames())
        if (name.find("Pop (") != std::string::npos) cases.push_back({name, -90.0});
    for (const char* name :
         {"ForNative/ui_menu_popup_03", "ForNative/car_goal", "level_complete", "Bgm/bgm_main"})
        cases.push_back({name, -90.0});
    cases.push_back({"ForNative/footstep_water_splash_med_wading_07", -70.0});
    for (const Case& c : cases) {
        AudioClipPtr clip = Read(c.name);
        ASSERT_TRUE(clip) << c.name;
        for (double hz : {16000.0, 19000.0})
            EXPECT_LT(audiotest::WorstBandLevelDb(clip->samples(), hz), c.limitDb)
                << c.name << " at " << hz << " Hz";
    }
}

TEST(GeneratedSounds, PopPostfixesStepThePitch) {
    // Merge pops a whole tone per postfix step, collision pops a semitone.
    struct Case {
        const char* low;
        const char* high;
        double semitones;
    } cases[] = {
        {"ForNative/Pop (6)", "ForNative/Pop (6)_p1", 2.0},
        {"ForNative/Pop (6)_m5", "ForNative/Pop (6)_p4", 18.0},
        {"ForNative/Pop (4)_m1", "ForNative/Pop (4)", 1.0},
        {"ForNative/Pop (4)_m10", "ForNative/Pop (4)_p10", 20.0},
    };
    for (const Case& c : cases) {
        AudioClipPtr a = Read(c.low), b = Read(c.high);
        ASSERT_TRUE(a && b);
        // After the initial glide the pop settles on its pitch.
        double fa = audiotest::ZeroCrossingHz(a->samples(), 2400, 7200, 48000);
        double fb = audiotest::ZeroCrossingHz(b->samples(), 2400, 7200, 48000);
        ASSERT_GT(fa, 0.0);
        EXPECT_NEAR(12.0 * std::log2(fb / fa), c.semitones, 0.1) << c.low << " / " << c.high;
    }
}

TEST(GeneratedSounds, TheMusicLoopsWithoutASeam) {
    AudioClipPtr c = Read("Bgm/bgm_main");
    ASSERT_TRUE(c);
    EXPECT_GT(c->length(), 8.0f);
    const auto& s = c->samples();
    // The jump from the last sample to the first is no bigger than a normal step.
    EXPECT_LT(std::fabs(s.back() - s.front()), 0.01f);
    // The level does not jump either: the 50 ms either side of the seam match within 1 dB,
    // and neither is a silent gap.
    const size_t w = size_t(c->sampleRate()) / 20;
    ASSERT_GT(s.size(), 2 * w);
    auto rms = [&](size_t from) {
        double sum = 0.0;
        for (size_t i = from; i < from + w; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / double(w));
    };
    const double head = rms(0), tail = rms(s.size() - w);
    ASSERT_GT(tail, 1e-3);
    EXPECT_LT(std::fabs(20.0 * std::log10(head / tail)), 1.0) << head << " vs " << tail;
    EXPECT_GT(20.0 * std::log10(tail / audiotest::Peak(s)), -40.0);
}

}  // namespace
}  // namespace platform
