#pragma once
// The command line of the tumblix program.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tumblix {

struct AppOptions {
    bool headless = false;
    float frameDt = 1.0f / 60.0f;
    bool autoplay = false;
    bool endless = false;
    std::optional<int> levels;       // stop after this many cleared levels
    std::optional<float> seconds;    // stop after this much simulated time
    std::optional<int> frames;       // stop after this many frames
    uint64_t seed = 1;
    bool seedGiven = false;  // --seed was on the command line
    std::string dataDir;
    std::map<int, std::string> abOverrides;  // slot -> drawn test-group value
    std::vector<std::string> serviceSettings;  // "name=value" for the service stand-ins
    std::string recordFile;
    std::string replayFile;
    bool replayAnyVersion = false;  // replay a recording another version made
    std::string screenshotFile;
    int screenshotFrame = 1;
    bool dev = false;
    bool uncapped = false;  // no frame limiter or vsync: benchmarks
    int width = 540;
    int height = 960;
    // The autoplayer's player model and where a measured run starts.
    float skill = 1.0f;                // 1 plays perfectly; lower plays as a person
    std::optional<int> startLevel;     // 1-based; a fresh install that cleared the ones before

    // The options given that a recording also holds ("--seed", "--service", ...), so a
    // replay can refuse the ones its recording decides.
    std::vector<std::string> runOptions;

    // A fresh install draws its test groups from a seed of its own: in the window, unless
    // the run is to repeat (--seed, --replay, --record, whose file keeps the run's seed but
    // not a draw of its own, and --screenshot, whose frame must show the same moment).
    bool DrawsOwnTestGroups() const {
        return !headless && !seedGiven && replayFile.empty() && recordFile.empty() &&
               screenshotFile.empty();
    }

    // Parses argv. Returns an exit code when the program should stop now (0 after --help
    // or --version, 2 after a bad argument, with the message in `message`).
    std::optional<int> Parse(int argc, const char* const* argv, std::string& message);
    static std::string HelpText();
};

}  // namespace tumblix
