/*
 * Turns the bytes of a WAVE file into float samples held by an AudioClip, and float samples back
 * into a 16-bit PCM file image. ReadFile loads the whole file and passes it to Decode; WriteFile16
 * stores what Encode16 builds. Decode first walks the chunks, noting only the format and where the
 * samples lie, then checks those values, and converts samples last. Input it rejects comes back as
 * a Result with error text and a null clip.
 */
#include "platform/audio/WavCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// Shifting bytes together makes the read independent of host byte order and of alignment; the
// caller must ensure four readable bytes.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

WavCodec::Result WavCodec::Decode(const std::vector<uint8_t>& b, const std::string& name) {
    Result r;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        r.error = "not a RIFF WAVE file";
        return r;
    }
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + pos;
        size_t size = U32(chunk + 4);
        size_t body = pos + 8;
        // The size field comes from the file and may exceed what is left, so avail holds the real
        // count. The loop condition guarantees the eight header bytes, so this subtraction cannot
        // wrap.
        size_t avail = b.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || avail < 16) {
                r.error = "fmt chunk too short";
                return r;
            }
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = U32(chunk + 12);
            bits = U16(chunk + 22);
            // The extensible form keeps the actual format code in the first two bytes of its
            // sub-format GUID, 24 bytes into the chunk body, hence the need for 26 bytes.
            if (format == kFormatExtensible && size >= 26 && avail >= 26)
                format = U16(chunk + 8 + 24);
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            // A truncated file keeps what is there.
            dataSize = std::min(size, avail);
        }
        // Chunks are padded to even length and the pad byte is not counted in size: a body at 20
        // with size 5 puts the next header at 26.
        pos = body + size + (size & 1);
        // Conversion waits until after the loop, so a data chunk placed before the fmt chunk works
        // too.
        if (data && haveFmt) break;
    }
    if (!haveFmt) {
        r.error = "no fmt chunk";
        return r;
    }
    if (!data) {
        r.error = "no data chunk";
        return r;
    }
    if (channels == 0 || channels > 8 || rate == 0 || rate > 384000) {
        r.error = "unsupported channel count or sample rate";
        return r;
    }
    bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    bool flt = format == kFormatFloat && bits == 32;
    if (!pcm && !flt) {
        r.error =
            "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits);
        return r;
    }
    size_t bytesPer = bits / 8;
    // Only whole samples count, then only whole frames: 11 bytes of 16-bit stereo give 5 samples,
    // cut to 4.
    size_t count = dataSize / bytesPer;
    count -= count % channels;
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * bytesPer;
        float v = 0.0f;
        if (flt) {
            uint32_t u = U32(p);
            std::memcpy(&v, &u, 4);
            // NaN and infinity become silence; finite values beyond 1 are kept as they are.
            if (!std::isfinite(v)) v = 0.0f;
        } else if (bits == 8) {
            // 8-bit samples are unsigned with silence at 128, so 0 maps to -1 and 255 to about
            // 0.992.
            v = (float(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = float(int16_t(U16(p))) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes go into the top of the word so that the sign bit lands in bit 31;
            // the shift back by 8 then extends the sign. FF FF FF becomes -256, then -1.
            int32_t s = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
            v = float(s >> 8) / 8388608.0f;
        } else {
            // A double holds every 32-bit integer exactly, so rounding happens once, in the
            // conversion to float.
            v = float(double(int32_t(U32(p))) / 2147483648.0);
        }
        samples[i] = v;
    }
    r.clip = std::make_shared<AudioClip>(name, std::move(samples), channels, int(rate));
    return r;
}

WavCodec::Result WavCodec::ReadFile(const std::filesystem::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Result r;
        r.error = "cannot open " + file.string();
        return r;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return Decode(bytes, name);
}

std::vector<uint8_t> WavCodec::Encode16(const std::vector<float>& s, int channels, int sampleRate) {
    std::vector<uint8_t> out;
    uint32_t dataBytes = uint32_t(s.size() * 2);
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, so 100
    // samples give 236.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, uint16_t(channels));
    Put32(out, uint32_t(sampleRate));
    Put32(out, uint32_t(sampleRate * channels * 2));
    Put16(out, uint16_t(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float v : s) {
        // Non-finite values are replaced before the clamp because NaN would pass through it.
        // Scaling by 32767 keeps +1 in range and makes -1 come out as -32767; Decode divides by
        // 32768, so 1 reads back as about 0.99997.
        float c = std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f);
        Put16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
    return out;
}

bool WavCodec::WriteFile16(const std::filesystem::path& file, const std::vector<float>& s,
                           int channels, int sampleRate, std::string* error) {
    std::vector<uint8_t> bytes = Encode16(s, channels, sampleRate);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Catches a failed open, which skipped the write, as well as a write that set the stream's
    // error state.
    if (!out) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace platform
