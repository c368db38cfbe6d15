/*
 * Builds and prints the status of a long job from a count of finished steps and the time since
 * construction. Line and Duration only make text; Update, Print and Finish decide when it is
 * written. A terminal keeps the last text in _shown, with _open set while that line is unfinished,
 * and plain output remembers the last printed tenth. There is no locking, so threads that share an
 * object must take turns.
 */
#include "progress/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace progress {

// A null stream is allowed: it never counts as a terminal, and the printing methods return at
// once.
Progress::Progress(std::string what, int total, std::FILE* out)
    : _what(std::move(what)),
      _total(std::max(0, total)),
      _out(out),
      _terminal(out && ::isatty(::fileno(out))),
      _start(std::chrono::steady_clock::now()) {}

std::string Progress::Duration(double seconds) {
    // Rounds before choosing the unit, so 59.6 gives "1 min 00 s" and not "60 s". 3725 gives "1 h
    // 02 min".
    long s = std::lround(std::max(0.0, seconds));
    char text[40];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld h %02ld min", s / 3600, s / 60 % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

std::string Progress::Line(const std::string& what, int done, int total, double elapsed,
                           bool terminal, const std::string& note) {
    done = std::clamp(done, 0, std::max(0, total));
    // A job without steps counts as complete, which also avoids dividing by zero.
    const double share = total > 0 ? static_cast<double>(done) / total : 1.0;
    char count[64];
    // Rounded down, so 100% appears only when all is done: 199 of 200 shows 99%.
    std::snprintf(count, sizeof count, "%d/%d %s (%d%%)", done, total, what.c_str(),
                  static_cast<int>(std::floor(share * 100)));
    std::string left;
    // The rate so far stands for the rest: the first step gives the first estimate.
    if (done > 0 && done < total)
        left = ", about " + Duration(elapsed / done * (total - done)) + " left";
    else if (done >= total)
        left = ", took " + Duration(elapsed);
    std::string text;
    if (terminal) {
        constexpr int kWidth = 24;
        const int filled = static_cast<int>(std::floor(share * kWidth));
        text = "[" + std::string(static_cast<size_t>(filled), '#') +
               std::string(static_cast<size_t>(kWidth - filled), '-') + "] ";
    }
    text += count + left;
    if (!note.empty()) text += ": " + note;
    return text;
}

void Progress::Update(int done, const std::string& note) {
    if (!_out) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    if (_terminal) {
        // Clears what a longer line before left behind.
        _shown = Line(_what, done, _total, elapsed, true, note);
        std::fprintf(_out, "\r\033[K%s", _shown.c_str());
        _open = true;
    } else {
        const int tenth = _total > 0 ? done * 10 / _total : 10;
        // _lastTenth starts at -1, so the first call always prints.
        if (tenth == _lastTenth) return;
        _lastTenth = tenth;
        std::fprintf(_out, "%s\n", Line(_what, done, _total, elapsed, false, note).c_str());
    }
    std::fflush(_out);
}

void Progress::Print(const std::string& line) {
    if (!_out) return;
    // Wipes the bar, writes the line in its place and draws the bar again below it from _shown.
    if (_terminal && _open)
        std::fprintf(_out, "\r\033[K%s\n%s", line.c_str(), _shown.c_str());
    else
        std::fprintf(_out, "%s\n", line.c_str());
    std::fflush(_out);
}

void Progress::Finish(const std::string& note) {
    if (!_out) return;
    if (_terminal) {
        if (_open) std::fputc('\n', _out);
        _open = false;
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    // Skipped when Update has already printed the last tenth, so the closing line does not appear
    // twice.
    if (_lastTenth < 10)
        std::fprintf(_out, "%s\n", Line(_what, _total, _total, elapsed, false, note).c_str());
    _lastTenth = 10;
    std::fflush(_out);
}

}  // namespace progress
