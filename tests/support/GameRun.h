#pragma once
// Runs the game program in a data folder of its own and keeps what it printed: the
// process-level tests of whole levels and endless runs.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/TempDir.h"

namespace testsupport {

struct GameRun {
    std::string output;  // standard output, or standard error with errorsOnly
    int status = -1;     // as waitpid gives it; -1 when the program could not be started
    bool ok() const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// `binary --data-dir <fresh folder> args`; the other stream goes nowhere.
inline GameRun RunGame(const std::string& binary, const std::string& args, bool errorsOnly = false) {
    TempDir dir("tumblix-run");
    const std::string cmd = "\"" + binary + "\" --data-dir \"" + dir.path().string() + "\" " + args +
                            (errorsOnly ? " 2>&1 >/dev/null" : " 2>/dev/null");
    GameRun run;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) run.output.append(buf.data(), n);
    run.status = ::pclose(pipe);
    return run;
}

}  // namespace testsupport
