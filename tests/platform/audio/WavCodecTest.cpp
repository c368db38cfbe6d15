/*
 * Checks WAV encoding and decoding in memory. The first test sends samples through Encode16 and
 * back through Decode; the other two start from an encoded file and patch or cut its bytes, which
 * yields sample formats Encode16 does not write and faults the decoder must report. A result holds
 * a clip or an error text, so the clip is tested before it is used.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/WavCodec.h"

namespace platform {
namespace {

TEST(WavCodec, SixteenBitRoundTripKeepsSamplesRateAndChannels) {
    std::vector<float> in{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 2.0f, -3.0f};
    auto bytes = WavCodec::Encode16(in, 2, 22050);
    auto r = WavCodec::Decode(bytes, "x");
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->channels(), 2);
    EXPECT_EQ(r.clip->sampleRate(), 22050);
    EXPECT_EQ(r.clip->frames(), 4);
    // Out-of-range input is clamped, never wrapped.
    std::vector<float> expect{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 1.0f, -1.0f};
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(r.clip->samples()[i], expect[i], 1.0 / 16000);
    EXPECT_NEAR(r.clip->length(), 4.0f / 22050.0f, 1e-9);
}

std::vector<uint8_t> Header(uint16_t format, uint16_t bits, uint16_t channels,
                            const std::vector<uint8_t>& data) {
    // Encoding no samples leaves just the 44-byte header, with little-endian fields: format at 20,
    // bits at 34, data size at 40. Only the low byte of bits is written, so it must stay below
    // 256.
    std::vector<uint8_t> b = WavCodec::Encode16({}, channels, 48000);
    b[20] = uint8_t(format);
    b[21] = uint8_t(format >> 8);
    b[34] = uint8_t(bits);
    uint32_t n = uint32_t(data.size());
    std::memcpy(&b[40], &n, 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(WavCodec, DecodesOtherSampleFormats) {
    float one = 0.75f;
    std::vector<uint8_t> f32(4);
    std::memcpy(f32.data(), &one, 4);
    // 8-bit samples are unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5. Wider integers
    // are signed, low byte first: 0xC00000 in 24 bits is -4194304 / 8388608 = -0.5.
    struct Case {
        uint16_t format, bits;
        std::vector<uint8_t> data;
        float expect;
    } cases[] = {
        {1, 8, {192}, 0.5f},
        {1, 24, {0x00, 0x00, 0xC0}, -0.5f},
        {1, 32, {0, 0, 0, 0x40}, 0.5f},
        {3, 32, f32, 0.75f},
    };
    for (const Case& c : cases) {
        auto r = WavCodec::Decode(Header(c.format, c.bits, 1, c.data), "x");
        ASSERT_TRUE(r.clip) << c.bits << " " << r.error;
        ASSERT_EQ(r.clip->frames(), 1);
        EXPECT_NEAR(r.clip->samples()[0], c.expect, 1e-6) << c.format << "/" << c.bits;
    }
}

TEST(WavCodec, RejectsBrokenFilesWithAReason) {
    std::vector<uint8_t> good = WavCodec::Encode16({0.1f, 0.2f}, 1, 48000);
    // 36 bytes end right after the format fields, before the data chunk's own header.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"not riff", notRiff},
        {"no data chunk", noData},
        {"adpcm", Header(2, 4, 1, {1, 2})},
        {"zero channels", Header(1, 16, 0, {1, 2})},
    };
    for (const Case& c : cases) {
        auto r = WavCodec::Decode(c.bytes, "x");
        EXPECT_FALSE(r.clip) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
    // A data chunk cut short keeps the whole frames that are there.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    // Two mono samples take 4 bytes; 3 remain, which is one frame and a stray byte.
    auto r = WavCodec::Decode(cut, "x");
    ASSERT_TRUE(r.clip);
    EXPECT_EQ(r.clip->frames(), 1);
}

}  // namespace
}  // namespace platform
