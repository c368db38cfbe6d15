// Plays many levels headless with the autoplayer in one process and reports levels per
// minute, the errors logged by kind and the resident memory after the first ten levels
// and at the end.
//   tumblix_soak [--levels N] [--endless-share F] [--data-dir DIR]
// The numbered levels wrap around their table; the last share of the levels are endless
// runs. Exit code 1 when resident memory grew by more than 5 MB from the tenth level to the
// last, in the numbered part or in the endless one (each measured while it runs), or an
// error of an unexpected kind was logged.
// Warnings are reported by kind too, and the first line of every new kind of warning or
// error is printed as it comes.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "platform/core/Log.h"
#include "platform/core/MemoryTrim.h"
#include "progress/Progress.h"

namespace {

double ResidentMb() { return platform::MemoryTrim::ResidentMb(); }

// A log line without its numbers and paths, so repeats of one fault count as one kind.
std::string Kind(const std::string& message) {
    std::string kind;
    for (char c : message) {
        if (c == '\n') break;
        if (c >= '0' && c <= '9') {
            if (kind.empty() || kind.back() != '#') kind += '#';
        } else {
            kind += c;
        }
        if (kind.size() >= 90) break;
    }
    return kind;
}

// What a healthy run logs: content the game is known to lack, and the first start's
// missing save and settings cache.
bool Expected(const std::string& kind) {
    static const char* known[] = {
        "FileNotFound Could not find file",
        "Main: a ball mesh object has no mesh on its first child",
        "SystemService: exception sent to analytics",
        // The game's own report of a ball that stalled (at a wall it cannot break, until
        // the autoplayer retries); it goes to analytics as designed.
        "Exception: PlayerObjStuck: ",
    };
    for (const char* k : known)
        if (kind.rfind(k, 0) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int levels = 1000;
    double endlessShare = 0.2;
    std::string dataDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--levels")
            levels = std::atoi(argv[i + 1]);
        else if (a == "--endless-share")
            endlessShare = std::atof(argv[i + 1]);
        else if (a == "--data-dir")
            dataDir = argv[i + 1];
        else {
            std::fprintf(stderr,
                         "usage: tumblix_soak [--levels N] [--endless-share F] "
                         "[--data-dir DIR]\n");
            return 2;
        }
    }
    if (levels < 11) levels = 11;
    if (dataDir.empty())
        dataDir =
            (std::filesystem::temp_directory_path() / ("tumblix-soak-" + std::to_string(getpid())))
                .string();
    std::filesystem::remove_all(dataDir);
    platform::Log::SetMinimumEchoLevel(platform::LogType::Exception);

    std::map<std::string, int> errors, warnings;
    int ended = 0, cleared = 0, failed = 0, endlessRuns = 0;
    double rssAfter10 = 0, rssLastLevel = 0;
    // The endless part is a game of its own, smaller than the numbered one: its growth is
    // measured from its own tenth run.
    int endlessFrom = -1;
    double rssEndlessAfter10 = 0, rssLastNumbered = 0;
    const auto start = std::chrono::steady_clock::now();
    progress::Progress shown("levels", levels);
    auto report = [&](const char* what) {
        double minutes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
        char line[160];
        std::snprintf(line, sizeof line, "soak: %d levels, %.1f per minute, %.1f MB resident (%s)",
                      ended, minutes > 0 ? ended / minutes : 0.0, ResidentMb(), what);
        shown.Print(line);
    };
    platform::Log::Subscribe([&](const std::string& m, const std::string&, platform::LogType t) {
        const bool error = t == platform::LogType::Error || t == platform::LogType::Exception;
        if (error || t == platform::LogType::Warning) {
            const std::string kind = Kind(m);
            if (++(error ? errors : warnings)[kind] == 1)
                std::fprintf(stderr, "soak: first %s of its kind: %s\n",
                             error ? "error" : "warning", m.substr(0, m.find('\n')).c_str());
            return;
        }
        if (t != platform::LogType::Info) return;
        // One level ends with a clear or a failure; an endless run ends with its restart.
        const bool clear = m.rfind("SendEvent: LevelEnd ", 0) == 0;
        const bool fail = m.rfind("SendEvent: LevelFail ", 0) == 0;
        const bool run = m.rfind("SendEvent: LevelStartInfinity", 0) == 0;
        if (clear || fail || run) {
            ++ended;
            cleared += clear;
            failed += fail;
            endlessRuns += run;
            rssLastLevel = ResidentMb();
            if (endlessFrom >= 0 && ended == endlessFrom + 10) rssEndlessAfter10 = rssLastLevel;
            if (ended == 10) {
                rssAfter10 = ResidentMb();
                report("after 10");
            }
            shown.Update(ended, std::to_string(cleared) + " cleared, " + std::to_string(failed) +
                                    " failed, " + std::to_string(endlessRuns) + " endless runs");
        }
    });

    const int endless = static_cast<int>(levels * endlessShare);
    const int numbered = levels - endless;
    tumblix::AppOptions options;
    options.headless = true;
    options.autoplay = true;
    options.dataDir = dataDir;
    options.levels = numbered;
    // A level the autoplayer cannot clear must not hold the soak: a time budget ends the
    // numbered part too (a level takes under a minute).
    options.seconds = 90.0f * static_cast<float>(numbered);
    int code = tumblix::GameApp(options).Run();
    rssLastNumbered = rssLastLevel;
    endlessFrom = ended;
    if (code == 0 && endless > 0) {
        options.endless = true;
        options.levels = endless;
        options.seconds = 90.0f * static_cast<float>(endless);
        code = tumblix::GameApp(options).Run();
    }
    const double rssEnd = ResidentMb();
    shown.Finish();
    report("end");
    const double minutes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;

    bool unexpected = false;
    std::printf("{\n  \"levels\": %d,\n  \"cleared\": %d,\n  \"failed\": %d,\n", ended, cleared,
                failed);
    std::printf("  \"endlessRuns\": %d,\n  \"levelsPerMinute\": %.2f,\n", endlessRuns,
                minutes > 0 ? ended / minutes : 0.0);
    // At the end the game is shut down; the last level's end is the like-for-like figure.
    std::printf("  \"residentMbAfter10\": %.2f,\n  \"residentMbAtLastLevel\": %.2f,\n", rssAfter10,
                rssLastLevel);
    std::printf("  \"residentMbAtLastNumberedLevel\": %.2f,\n", rssLastNumbered);
    std::printf("  \"residentMbEndlessAfter10\": %.2f,\n", rssEndlessAfter10);
    std::printf("  \"residentMbAtEnd\": %.2f,\n", rssEnd);
    auto kinds = [](const std::map<std::string, int>& byKind, bool errorKinds) {
        const char* sep = "";
        for (const auto& [kind, count] : byKind) {
            std::string escaped;
            for (char c : kind) {
                if (c == '"' || c == '\\') escaped += '\\';
                escaped += c >= 0 && c < ' ' ? ' ' : c;
            }
            std::printf("%s\n    \"%s%s\": %d", sep,
                        errorKinds && !Expected(kind) ? "UNEXPECTED " : "", escaped.c_str(), count);
            sep = ",";
        }
    };
    std::printf("  \"errors\": {");
    kinds(errors, true);
    std::printf("\n  },\n  \"warnings\": {");
    kinds(warnings, false);
    std::printf("\n  }\n}\n");
    for (const auto& entry : errors) unexpected = unexpected || !Expected(entry.first);
    std::filesystem::remove_all(dataDir);
    // Shut down, the game has let go of most of its memory: that would hide a leak. Both
    // parts are measured while they run, each from its own tenth level.
    double growth = rssLastNumbered - rssAfter10;
    if (rssEndlessAfter10 > 0) growth = std::max(growth, rssLastLevel - rssEndlessAfter10);
    const bool grew = growth > 5.0;
    if (grew) std::fprintf(stderr, "soak: resident memory grew by %.1f MB\n", growth);
    return code != 0 || grew || unexpected ? 1 : 0;
}
