/*
 * Turns the command line into an AppOptions in one pass over argv. Each argument is matched by
 * name, its value is fetched and range-checked, and the field is written. Number text goes through
 * two strict helpers that reject a value unless the whole string is a number. The first bad
 * argument ends the pass with exit code 2 and a message, leaving the fields set before it as they
 * are. Rules that tie two options together wait until the pass is over, so the order of options
 * does not matter to them.
 */
#include "app/AppOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tumblix {
namespace {

// Accepts text only if strtof consumes all of it, and leaves `out` untouched on failure. Empty
// text needs its own test, because strtof would stop at the terminator and pass it off as 0.
bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(text.c_str(), &end);
    // Three different refusals: errno for a value out of float's range such as "1e99", a leftover
    // character as in "1.5x", and isfinite for "inf" and "nan", which strtof reads without an
    // error.
    if (errno || *end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Both bounds are inclusive, and `out` changes only on success. Callers pick bounds that fit the
// type they cast to afterwards, so those casts lose nothing. Base 10 is fixed: "010" is ten, and
// "0x10" fails at the x.
bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// The defaults quoted here are typed by hand, so a changed default in AppOptions, such as frameDt,
// width or skill, has to be changed here as well.
std::string AppOptions::HelpText() {
    return "usage: tumblix [options]\n"
           "\n"
           "  --headless          no window and no audio device; fixed frame time\n"
           "  --frame-dt S        frame time of a headless run or a --screenshot in seconds\n"
           "                      (default 1/60)\n"
           "  --autoplay          the built-in autoplayer steers\n"
           "  --endless           start in the endless mode (unlocking it)\n"
           "  --levels N          stop after N cleared levels\n"
           "  --seconds S         stop after S simulated seconds\n"
           "  --frames N          stop after N frames\n"
           "  --seed N            seed of the random generator (default 1); in the window it\n"
           "                      also draws a fresh install's test groups\n"
           "  --data-dir DIR      keep saves and settings in DIR\n"
           "  --ab SLOT=TEXT      on a fresh install, force test group SLOT to TEXT\n"
           "                      (for example --ab 0=SeVersion_18)\n"
           "  --record FILE       record the run's settings and every input event to FILE\n"
           "  --replay FILE       play FILE back with its settings, input and frame times; it\n"
           "                      ends where the recording ended, or with a limit at most\n"
           "                      600 frames after\n"
           "  --replay-any-version  replay a recording that another version made\n"
           "  --screenshot FILE   save a PNG of frame N (see --at-frame) and quit; a window\n"
           "                      then runs at the fixed frame time, as headless\n"
           "  --at-frame N        the frame of --screenshot (default 1)\n"
           "  --size WxH          window size (default 540x960)\n"
           "  --service NAME=VAL  a setting of the service stand-ins (adFillRate=0.5,\n"
           "                      reachable=false, adCountdown=2, ...); repeatable\n"
           "  --uncapped          no frame limit and no vsync (for measuring frame times)\n"
           "  --dev               development keys (arrows change level, space pauses, F1 opens\n"
           "                      the debug menu); edited levels, recipes and materials\n"
           "                      are reloaded while the game runs\n"
           "  --skill S           the autoplayer's skill from 0 to 1 (default 1, a perfect\n"
           "                      player; lower reacts later, steers less exactly, errs)\n"
           "  --start-level N     a fresh install starts at level N with the progress and\n"
           "                      power gauge of a player who cleared the levels before it\n"
           "  --version           print the version\n"
           "  --help              this text\n"
           "\n"
           "Headless runs print a progress line per level end on stderr and a JSON summary\n"
           "on stdout.\n";
}

// An empty result means carry on, with `message` untouched; any value is the exit code to stop
// with.
std::optional<int> AppOptions::Parse(int argc, const char* const* argv, std::string& message) {
    auto bad = [&](const std::string& m) -> std::optional<int> {
        message = "tumblix: " + m + " (try --help)";
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves the loop's own index on, so the value is not read again as an option. The next
        // argument is taken as it stands, even if it begins with dashes.
        auto need = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        // Only the name is kept, and before its value is checked. An option given twice is listed
        // twice.
        for (const char* held : {"--seed", "--frame-dt", "--size", "--ab", "--service", "--endless", "--dev",
                                 "--start-level"})
            if (a == held) runOptions.push_back(a);
        // Stops at once: later arguments are not looked at, and the checks after the loop do not
        // run. A bad argument earlier on has already returned 2.
        if (a == "--help" || a == "-h") {
            message = HelpText();
            return 0;
        } else if (a == "--version") {
            message = std::string("tumblix ") + TUMBLIX_VERSION;
            return 0;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--autoplay") {
            autoplay = true;
        } else if (a == "--endless") {
            endless = true;
        } else if (a == "--dev") {
            dev = true;
        } else if (a == "--uncapped") {
            uncapped = true;
        } else if (a == "--frame-dt") {
            float f = 0;
            // Zero is refused and 1 is accepted.
            if (!need(v) || !ParseFloat(v, f) || f <= 0 || f > 1)
                return bad("--frame-dt takes seconds between 0 and 1");
            frameDt = f;
        } else if (a == "--seconds") {
            float f = 0;
            if (!need(v) || !ParseFloat(v, f) || f <= 0) return bad("--seconds takes a positive number");
            seconds = f;
        } else if (a == "--levels") {
            long long n = 0;
            if (!need(v) || !ParseInt(v, 1, 1000000, n)) return bad("--levels takes a whole number from 1");
            levels = static_cast<int>(n);
        } else if (a == "--frames") {
            long long n = 0;
            if (!need(v) || !ParseInt(v, 1, 1000000000, n)) return bad("--frames takes a whole number from 1");
            frames = static_cast<int>(n);
        } else if (a == "--seed") {
            long long n = 0;
            // The value passes through a signed 64-bit number, so seeds end at INT64_MAX although
            // the field is unsigned.
            if (!need(v) || !ParseInt(v, 0, INT64_MAX, n)) return bad("--seed takes a whole number");
            seed = static_cast<uint64_t>(n);
            // Needed because "--seed 1" leaves seed equal to its default, yet must still stop
            // DrawsOwnTestGroups from drawing.
            seedGiven = true;
        } else if (a == "--data-dir") {
            if (!need(dataDir) || dataDir.empty()) return bad("--data-dir takes a folder");
        } else if (a == "--ab") {
            if (!need(v)) return bad("--ab takes SLOT=TEXT");
            size_t eq = v.find('=');
            long long slot = 0;
            // The first '=' splits the text: "0=SeVersion_18" has eq 1, giving slot 0 and
            // "SeVersion_18", and the text may hold further '=' signs. "=x" fails in ParseInt as
            // empty, and "0=" fails because eq + 1 reaches the size.
            if (eq == std::string::npos || !ParseInt(v.substr(0, eq), 0, 63, slot) ||
                eq + 1 >= v.size())
                return bad("--ab takes SLOT=TEXT with a slot from 0 to 63");
            // A slot given twice keeps the last text.
            abOverrides[static_cast<int>(slot)] = v.substr(eq + 1);
        } else if (a == "--service") {
            // The name may not be empty but the value may: "name=" passes. v[0] is reached only
            // once an '=' was found, so v has at least one character.
            if (!need(v) || v.find('=') == std::string::npos || v[0] == '=')
                return bad("--service takes NAME=VALUE");
            serviceSettings.push_back(v);
        } else if (a == "--record") {
            // An empty name must be refused, since an empty recordFile or replayFile is how the
            // rest of the program tells that the option was not given.
            if (!need(recordFile) || recordFile.empty()) return bad("--record takes a file");
        } else if (a == "--replay") {
            if (!need(replayFile) || replayFile.empty()) return bad("--replay takes a file");
        } else if (a == "--replay-any-version") {
            replayAnyVersion = true;
        } else if (a == "--screenshot") {
            if (!need(screenshotFile) || screenshotFile.empty()) return bad("--screenshot takes a file");
        } else if (a == "--at-frame") {
            long long n = 0;
            if (!need(v) || !ParseInt(v, 1, 100000000, n)) return bad("--at-frame takes a frame number from 1");
            screenshotFrame = static_cast<int>(n);
        } else if (a == "--size") {
            long long w = 0, h = 0;
            size_t x = 0;
            // The order of the tests matters: x is set by the find before either substr uses it.
            // "540x960" gives x = 3, then 540 and 960; "540x960x2" fails because "960x2" is not a
            // whole number. Width and height are written only when both pass.
            if (!need(v) || (x = v.find('x')) == std::string::npos ||
                !ParseInt(v.substr(0, x), 64, 8192, w) || !ParseInt(v.substr(x + 1), 64, 8192, h))
                return bad("--size takes WIDTHxHEIGHT");
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        } else if (a == "--skill") {
            float f = 0;
            // Both ends are allowed, unlike the frame time, where zero is refused.
            if (!need(v) || !ParseFloat(v, f) || f < 0 || f > 1)
                return bad("--skill takes a number from 0 to 1");
            skill = f;
        } else if (a == "--start-level") {
            long long n = 0;
            if (!need(v) || !ParseInt(v, 1, 100000, n))
                return bad("--start-level takes a level number from 1");
            startLevel = static_cast<int>(n);
        } else {
            return bad("unknown option " + a);
        }
    }
    // These run after the loop because either option of a pair may come first.
    if (!recordFile.empty() && !replayFile.empty()) return bad("--record and --replay exclude each other");
    if (autoplay && !replayFile.empty()) return bad("--autoplay and --replay exclude each other");
    if (replayAnyVersion && replayFile.empty()) return bad("--replay-any-version goes with --replay");
    return std::nullopt;
}

}  // namespace tumblix
