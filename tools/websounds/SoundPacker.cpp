/*
 * Chooses a sample rate for each WAV clip by measurement and mirrors a sound folder with the
 * results. PackFolder walks the source, decodes each WAV and hands it to Pick, which resamples to
 * the candidate rates in turn and scores each against the original, both rendered at the device
 * rate. Pick answers with encoded bytes, or with none when the source file should be copied
 * unchanged. PackFolder writes what differs, notes every destination path, and finally removes
 * destination files that were not noted.
 */
#include "websounds/SoundPacker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/audio/WavCodec.h"
#include "websounds/ClipResampler.h"

namespace websounds {

namespace fs = std::filesystem;

namespace {

std::string Format(const char* fmt, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// The floor keeps log10 away from zero, so silence reads as -180 dB; a peak of 0.5 reads as about
// -6.0.
double Dbfs(float peak) { return 20.0 * std::log10(std::max(double(peak), 1e-9)); }

// `ok` tells a file that did not open from an empty one, since both return no bytes.
std::vector<uint8_t> ReadBytes(const fs::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = bool(in);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// True when the file now holds `bytes` (untouched when it already did).
bool WriteIfChanged(const fs::path& file, const std::vector<uint8_t>& bytes) {
    bool had = false;
    // `had` is read after ReadBytes has set it; without it, a file that cannot be opened would
    // match empty `bytes` and be taken as up to date.
    if (fs::exists(file) && ReadBytes(file, had) == bytes && had) return true;
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, opening the file fails and
    // the result is false.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// Takes the first rate that passes, so options.rates must ascend for the lowest one to win. An
// empty `wav` in the result means no rate passed, and `rate` and `peak` then describe the original
// clip.
SoundPacker::Choice SoundPacker::Pick(const platform::AudioClipPtr& clip, const Options& options) {
    Choice choice;
    if (!clip) return choice;
    choice.rate = clip->sampleRate();
    choice.peak = ClipResampler::Peak(clip->samples());
    if (clip->frames() == 0) return choice;
    // The product is formed in double so long clips do not overflow int, and the extra frame
    // covers the truncated fraction: 1000 frames at 22050 Hz make 2176.87 at 48000 Hz, hence 2177.
    const int frames = int(double(clip->frames()) * options.deviceRate / clip->sampleRate()) + 1;
    const std::vector<float> reference = ClipResampler::PlayBack(clip, options.deviceRate, frames);
    for (int rate : options.rates) {
        // Only rates below the clip's own are tried, so a 22050 Hz clip is measured at 16000 Hz
        // alone with the default list.
        if (rate <= 0 || rate >= clip->sampleRate()) continue;
        std::vector<float> low =
            ClipResampler::Resample(clip->samples(), clip->channels(), clip->sampleRate(), rate);
        float peak = ClipResampler::Peak(low);
        if (peak > 1.0f) {
            // The 16-bit file would clip; a higher rate may not ring as far.
            choice.tried.push_back(Format("%.0f Hz: clips (peak %.3f)", rate, peak));
            continue;
        }
        // Measured on what the game will load: the 16-bit file read back by its own reader.
        std::vector<uint8_t> wav = platform::WavCodec::Encode16(low, clip->channels(), rate);
        platform::WavCodec::Result read = platform::WavCodec::Decode(wav, clip->name());
        if (!read.clip) {
            choice.tried.push_back(Format("%.0f Hz: unreadable%.0s", rate, 0.0));
            continue;
        }
        double snr = ClipResampler::SnrDb(
            reference, ClipResampler::PlayBack(read.clip, options.deviceRate, frames));
        choice.tried.push_back(Format("%.0f Hz: %.1f dB", rate, snr));
        // At the default 40 dB, the difference may have at most 1/100 of the reference's RMS
        // amplitude.
        if (snr >= options.minSnrDb) {
            choice.rate = rate;
            choice.snrDb = snr;
            choice.peak = peak;
            choice.wav = std::move(wav);
            break;
        }
    }
    return choice;
}

SoundPacker::Summary SoundPacker::PackFolder(const fs::path& from, const fs::path& to,
                                             const Options& options) {
    Summary s;
    std::error_code ec;
    // Returns before the removal step below, so a mistyped source folder does not empty the
    // destination.
    if (!fs::is_directory(from, ec)) {
        s.failures = 1;
        s.lines.push_back("no sound folder " + from.string());
        return s;
    }
    std::set<fs::path> kept;
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = fs::relative(it->path(), from);
        // Normalized here and again in the removal step, because the set compares paths by their
        // spelling.
        const fs::path dest = (to / rel).lexically_normal();
        // Noted before the file is read, so a source file that cannot be opened still protects its
        // earlier packed copy from removal.
        kept.insert(dest);
        bool ok = false;
        std::vector<uint8_t> bytes = ReadBytes(it->path(), ok);
        if (!ok) {
            ++s.failures;
            s.lines.push_back("cannot read " + it->path().string());
            continue;
        }
        s.bytesBefore += bytes.size();
        // Points at either `bytes` or `choice.wav`; both must outlive the write below, which is
        // why `choice` is declared outside the branch.
        const std::vector<uint8_t>* out = &bytes;
        Choice choice;
        // The comparison is case-sensitive: a file ending in .WAV is copied without being counted
        // as a clip.
        if (it->path().extension() == ".wav") {
            ++s.clips;
            platform::WavCodec::Result read = platform::WavCodec::Decode(bytes, rel.string());
            // Such a file adds to `clips` but to neither `resampled` nor `copied`, and it is not a
            // failure.
            if (!read.clip) {
                // The game reports a broken clip itself; the page gets the same file.
                s.lines.push_back(rel.string() + ": not packed (" + read.error + ")");
            } else {
                choice = Pick(read.clip, options);
                std::string line = rel.string() + ": ";
                if (!choice.wav.empty()) {
                    out = &choice.wav;
                    ++s.resampled;
                    line += Format("%.0f Hz, %.1f dB", choice.rate, choice.snrDb) +
                            Format(", peak %.1f dBFS (was %.1f)", Dbfs(choice.peak),
                                   Dbfs(ClipResampler::Peak(read.clip->samples())));
                } else {
                    ++s.copied;
                    line += Format("kept at %.0f Hz%.0s", read.clip->sampleRate(), 0.0);
                }
                for (const std::string& t : choice.tried) line += " [" + t + "]";
                s.lines.push_back(line);
            }
        }
        s.bytesAfter += out->size();
        if (!WriteIfChanged(dest, *out)) {
            ++s.failures;
            s.lines.push_back("cannot write " + dest.string());
        }
    }
    if (ec) {
        ++s.failures;
        s.lines.push_back("cannot list " + from.string() + ": " + ec.message());
    }
    // Files and folders the source no longer has.
    std::vector<fs::path> stale;
    // Collected first and removed afterwards, so the folder does not change under the iterator.
    for (auto it = fs::recursive_directory_iterator(to, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && !kept.count(it->path().lexically_normal()))
            stale.push_back(it->path());
    for (const fs::path& p : stale) fs::remove(p, ec);
    return s;
}

}  // namespace websounds
