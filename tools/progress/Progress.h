#pragma once
// Shows how far a long job is. In a terminal: one line redrawn in place, a bar with the
// share done and an estimate of the time left. Elsewhere (a log, a pipe): plain lines,
// the first step's and one each time another tenth is done, so a log stays short.
#include <chrono>
#include <cstdio>
#include <string>

namespace progress {

class Progress {
public:
    // `what` names the job ("levels", "runs"); `total` is the number of steps.
    Progress(std::string what, int total, std::FILE* out = stderr);
    // Forces the terminal or the plain form (the default asks the stream).
    void SetTerminal(bool terminal) { _terminal = terminal; }

    // `done` steps are finished; `note` says what the last one was.
    void Update(int done, const std::string& note = "");
    // A line of its own above the bar (or among the plain lines).
    void Print(const std::string& line);
    // Ends the line of a terminal and prints the total time.
    void Finish(const std::string& note = "");

    // The text shown for `done` of `total` after `elapsed` seconds (no line end).
    static std::string Line(const std::string& what, int done, int total, double elapsed,
                            bool terminal, const std::string& note);
    // "1 h 02 min", "4 min 05 s", "12 s".
    static std::string Duration(double seconds);

private:
    std::string _what;
    int _total;
    std::FILE* _out;
    bool _terminal;
    int _lastTenth = -1;
    bool _open = false;
    std::string _shown;
    std::chrono::steady_clock::time_point _start;
};

}  // namespace progress
