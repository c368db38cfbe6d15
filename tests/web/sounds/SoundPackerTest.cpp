/*
 * Tests the conversion of clips to other sample rates and the packer that uses it to shrink sound
 * files. Signals are synthesised, and most results are judged by measuring the strength of a known
 * frequency, so no recordings are needed. The packer is tried first on single clips through Pick,
 * then on a folder through PackFolder, with a temporary tree for each folder test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/audio/WavCodec.h"
#include "websounds/ClipResampler.h"
#include "websounds/SoundPacker.h"

namespace {

namespace fs = std::filesystem;
using websounds::ClipResampler;
using websounds::SoundPacker;

constexpr double kTwoPi = 6.283185307179586;

// A mono sine that starts at phase zero; 0.5 s at 48000 gives 24000 samples. The default amplitude
// of 0.5 is the reference that the decibel checks divide by.
std::vector<float> Tone(double hz, double seconds, int rate, float amp = 0.5f) {
    std::vector<float> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amp * float(std::sin(kTwoPi * hz * i / rate));
    return s;
}

// Amplitude of one frequency over the middle of a signal (edges skipped for the filter's
// ramp-in), by correlation with a sine and a cosine.
double Level(const std::vector<float>& s, double hz, int rate) {
    size_t a = s.size() / 4, b = 3 * s.size() / 4;
    double re = 0, im = 0;
    for (size_t i = a; i < b; ++i) {
        re += s[i] * std::cos(kTwoPi * hz * i / rate);
        im += s[i] * std::sin(kTwoPi * hz * i / rate);
    }
    // Over n samples a sine of amplitude A correlates to about A * n / 2, hence the factor 2.
    // Combining the sine and cosine sums makes the result independent of phase, so a delay in the
    // signal does not matter.
    return 2.0 * std::sqrt(re * re + im * im) / double(b - a);
}

// The floor turns silence into -240 dB, where the logarithm of zero would give minus infinity.
double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

platform::AudioClipPtr Clip(std::vector<float> s, int rate) {
    return std::make_shared<platform::AudioClip>("test", std::move(s), 1, rate);
}

TEST(ClipResampler, KeepsThePassBandAndRemovesWhatWouldAlias) {
    struct Case {
        double hz;
        int to;
        bool kept;
    };
    // Above the new Nyquist frequency a tone would fold back to to - hz.
    const Case cases[] = {{440, 16000, true},    {1000, 22050, true},   {6000, 16000, true},
                          {12000, 16000, false}, {15000, 22050, false}, {9000, 22050, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz to " + std::to_string(c.to));
        std::vector<float> out = ClipResampler::Resample(Tone(c.hz, 0.5, 48000), 1, 48000, c.to);
        EXPECT_EQ(out.size(), size_t(std::ceil(0.5 * c.to)));
        if (c.kept) {
            // A tolerance of 0.1 dB allows the amplitude to be off by about 1.2%.
            EXPECT_NEAR(Db(Level(out, c.hz, c.to) / 0.5), 0.0, 0.1);
        } else {
            // Measured where the alias would land, not at the tone's own pitch: 12000 Hz resampled
            // to 16000 would show up at 4000 Hz. The limit of -60 dB against 0.5 means an
            // amplitude below 0.0005.
            EXPECT_LT(Db(Level(out, c.to - c.hz, c.to) / 0.5), -60.0);
            // The tone starts and stops abruptly; between the edges nothing is left.
            std::vector<float> middle(out.begin() + out.size() / 4, out.end() - out.size() / 4);
            // The peak also catches leftovers at frequencies that the level check does not look
            // at.
            EXPECT_LT(ClipResampler::Peak(middle), 0.001f);
        }
    }
}

TEST(ClipResampler, StereoChannelsStaySeparate) {
    // The channels differ in pitch and loudness, so a leak between them shows as the other
    // channel's tone, and a swap fails as well.
    std::vector<float> left = Tone(500, 0.3, 48000), right = Tone(2000, 0.3, 48000, 0.25f);
    std::vector<float> both;
    // Samples are interleaved, left before right, and the result is taken apart in the same order
    // below.
    for (size_t i = 0; i < left.size(); ++i) both.insert(both.end(), {left[i], right[i]});
    std::vector<float> out = ClipResampler::Resample(both, 2, 48000, 24000);
    std::vector<float> l, r;
    for (size_t i = 0; i + 1 < out.size(); i += 2) l.push_back(out[i]), r.push_back(out[i + 1]);
    EXPECT_NEAR(Level(l, 500, 24000), 0.5, 0.005);
    EXPECT_LT(Level(l, 2000, 24000), 0.001);
    EXPECT_NEAR(Level(r, 2000, 24000), 0.25, 0.003);
    EXPECT_LT(Level(r, 500, 24000), 0.001);
}

TEST(ClipResampler, PlaybackAtTheDeviceRateKeepsPitchAndLength) {
    // A 22,050 Hz clip played on a 48 kHz device: the same tone, the same duration.
    auto clip = Clip(ClipResampler::Resample(Tone(880, 1.0, 48000), 1, 48000, 22050), 22050);
    std::vector<float> played = ClipResampler::PlayBack(clip, 48000, 48000);
    EXPECT_NEAR(Db(Level(played, 880, 48000) / 0.5), 0.0, 0.2);
    // Level ignores phase, so the result is also compared with the original waveform.
    EXPECT_GT(ClipResampler::SnrDb(Tone(880, 1.0, 48000), played), 40.0);
}

TEST(SoundPacker, PicksALowRateForLowSoundsAndKeepsBroadbandOnes) {
    SoundPacker::Options o;
    SoundPacker::Choice low = SoundPacker::Pick(Clip(Tone(300, 0.5, 48000), 48000), o);
    // A 300 Hz tone lies far below 8000 Hz, the highest frequency that a rate of 16000 can carry.
    EXPECT_EQ(low.rate, 16000);
    EXPECT_GE(low.snrDb, o.minSnrDb);
    ASSERT_FALSE(low.wav.empty());
    // Decoding the packed bytes proves that the header carries the new rate; with the old rate
    // left in it, the clip would play three times too fast and the length check would fail.
    platform::WavCodec::Result read = platform::WavCodec::Decode(low.wav, "low");
    ASSERT_TRUE(read.clip) << read.error;
    EXPECT_EQ(read.clip->sampleRate(), 16000);
    EXPECT_NEAR(read.clip->length(), 0.5f, 0.001f);

    // White noise needs every rate it has: nothing lower passes.
    std::mt19937 rng(3);
    // The generator has a fixed seed, so repeated runs test the same noise.
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> noise(24000);
    for (float& s : noise) s = u(rng);
    SoundPacker::Choice keep = SoundPacker::Pick(Clip(noise, 48000), o);
    EXPECT_EQ(keep.rate, 48000);
    // An empty wav means that no candidate was accepted and the clip stays at its own rate. The
    // tried list still has an entry for each candidate.
    EXPECT_TRUE(keep.wav.empty());
    EXPECT_EQ(keep.tried.size(), o.rates.size());
}

TEST(SoundPacker, ARateThatWouldClipIsSkipped) {
    // A full-scale square wave rings above 1 once its top harmonics are cut.
    std::vector<float> square(24000);
    // The sign flips every 40 samples, so a period is 80 samples, or 600 Hz at 48000.
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 40) % 2 ? 1.0f : -1.0f;
    SoundPacker::Options o;
    o.minSnrDb = -100.0;  // any rate passes on quality alone
    SoundPacker::Choice c = SoundPacker::Pick(Clip(square, 48000), o);
    EXPECT_LE(c.peak, 1.0f);
    ASSERT_FALSE(c.tried.empty());
    // With the quality limit out of the way, the first candidate can only have been turned down
    // for its peak, and its entry must say so.
    EXPECT_NE(c.tried.front().find("clips"), std::string::npos) << c.tried.front();
}

class SoundPackerFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("websounds-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + std::to_string(std::rand()));
        // Only the input side is created here; the output folder is left to the test or the
        // packer.
        fs::create_directories(root / "in/Sub");
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const fs::path& f, const std::string& text) {
        // Opening a stream does not create folders, so the parent has to exist first.
        fs::create_directories(f.parent_path());
        // Binary mode keeps the bytes exact for the later comparison, and the temporary stream is
        // closed at the end of the statement, before the packer reads the file.
        std::ofstream(f, std::ios::binary) << text;
    }
    fs::path root;
};

TEST_F(SoundPackerFolder, PacksClipsCopiesTheRestAndRemovesStaleFiles) {
    ASSERT_TRUE(
        platform::WavCodec::WriteFile16(root / "in/Sub/low.wav", Tone(400, 0.4, 48000), 1, 48000));
    Write(root / "in/broken.wav", "RIFF....not a wave");
    Write(root / "in/.generated", "");
    // Has no counterpart in the input, so packing must delete it.
    Write(root / "out/gone.wav", "old");
    SoundPacker::Summary s = SoundPacker::PackFolder(root / "in", root / "out", {});
    EXPECT_EQ(s.failures, 0);
    // The broken file counts as a clip but not as a failure, and .generated is not counted as a
    // clip although it is copied.
    EXPECT_EQ(s.clips, 2);
    EXPECT_EQ(s.resampled, 1);
    EXPECT_LT(s.bytesAfter, s.bytesBefore);
    auto low = platform::WavCodec::ReadFile(root / "out/Sub/low.wav", "low");
    ASSERT_TRUE(low.clip) << low.error;
    EXPECT_LT(low.clip->sampleRate(), 48000);
    // Not readable: the page gets the same bytes and the game reports it as it would.
    std::ifstream broken(root / "out/broken.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(broken), {}), "RIFF....not a wave");
    EXPECT_TRUE(fs::exists(root / "out/.generated"));
    EXPECT_FALSE(fs::exists(root / "out/gone.wav"));

    // A second run over unchanged input leaves the files alone, so the page does not relink.
    auto before = fs::last_write_time(root / "out/Sub/low.wav");
    SoundPacker::PackFolder(root / "in", root / "out", {});
    EXPECT_EQ(fs::last_write_time(root / "out/Sub/low.wav"), before);
}

TEST_F(SoundPackerFolder, AMissingFolderIsAFailure) {
    SoundPacker::Summary s = SoundPacker::PackFolder(root / "nothing", root / "out", {});
    // A missing input folder is reported through the count, not by an exception, so a caller has
    // to look at failures.
    EXPECT_EQ(s.failures, 1);
}

}  // namespace
