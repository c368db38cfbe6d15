#pragma once
// A run's input written to and read from a file, so the run can be replayed to the same
// end. One JSON object a line (format 2):
//
//   {"recording": 2, "version": "0.9.0", "seed": 1, "frameDt": 0.016666668, "size": [540, 960],
//    "dpi": 96, "services": {...every service setting...}, "ab": {"0": "SeVersion_18"},
//    "endless": false, "dev": false, "autoplay": true, "freshData": true, "startLevel": 11}
//   {"f": 12, "e": [["d", 1, 270, 288], ["m", 1, 255, 288], ["u", 1, 255, 288]]}
//   {"f": 13, "dt": 0.021, "e": [["k", "Space", 1], ["c"], ["s", 720, 1280], ["p", 1]]}
//   {"end": 7738}
//
// The header holds what decides a run besides its input: the version that wrote it, the
// seed, the frame time, the screen's size and dpi, every service setting in force (the
// language as the locale that decided it), the --ab overrides, the endless and development
// flags, whether the autoplayer played (for the reader), whether the data folder held no
// save, and the level a --start-level run began at. A frame line (frames from 1, in increasing order) lists that frame's events in the
// order they happened: a pointer down "d", move "m" or up "u" with its id and position in
// drawable pixels (origin bottom left), a key "k" down (1) or up (0), every pointer and key
// let go "c" (the window lost focus), the screen's new size "s", the app paused (1) or
// resumed (0) "p". "dt" is the frame's own time step where it differs from the header's (a
// run in a window). Frames with neither have no line. The last line is the frame the run
// ended on; a file cut short ends at its last frame line.
//
// Format 1, written by older versions: a header with "recording": 1 and at most seed,
// frameDt and size, then {"f": frame, "p": [[id, x, y], ...]} with the pointers held whenever
// they changed. It is read as the downs, moves and ups between those lists.
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppOptions.h"
#include "platform/input/Input.h"

namespace tumblix {

// What a recording's header holds; empty fields are ones an older recording lacks.
struct RecordedRun {
    int format = 2;
    std::string version;
    std::optional<uint64_t> seed;
    std::optional<float> frameDt;
    std::optional<std::pair<int, int>> size;
    std::optional<float> dpi;
    // An object of every setting; none when not recorded. Shared by copies of the header,
    // which never change it.
    std::shared_ptr<const nlohmann::json> services;
    std::optional<std::map<int, std::string>> ab;
    std::optional<bool> endless, dev, autoplay, freshData;
    std::optional<int> startLevel;  // --start-level: the progress written before the run

    // The run's settings from the command line (the caller adds services, dpi and the rest).
    static RecordedRun Of(const AppOptions& options);
    // Puts the recorded seed, frame time, size, overrides and flags into options. False (and
    // error set) when the command line gave one of them too: the recording's must stand.
    bool ApplyTo(AppOptions& options, std::string& error) const;

    nlohmann::ordered_json ToJson() const;
    // False (and error set) for a header that is not one.
    static bool FromJson(const nlohmann::json& j, RecordedRun& out, std::string& error);
};

class InputRecorder {
public:
    InputRecorder();
    ~InputRecorder();
    // Writes the header and starts listening to platform::Input. False (and error set)
    // when the file cannot be written.
    bool Open(const std::string& path, const RecordedRun& run, std::string& error);
    // Events from here on belong to this frame, whose time step is dt.
    void BeginFrame(int frame, float dt);
    // The screen's size as the frame sees it; recorded when it changed.
    void ScreenSize(int width, int height);
    void Pause(bool paused);
    // Writes the last frame and the end line; lastFrame is the frame the run ended on.
    void Close(int lastFrame);

private:
    void Add(nlohmann::ordered_json event);
    void WriteFrame();

    std::ofstream _out;
    float _frameDt = 0;
    int _frame = 1;
    float _dt = 0;
    std::unique_ptr<nlohmann::ordered_json> _events;  // this frame's, an array
    std::pair<int, int> _screen{0, 0};
};

class InputReplay {
public:
    // A recorded event, as platform::Input took it, or a screen size or a pause.
    struct Event {
        enum class Kind { Input, ScreenSize, Pause };
        Kind kind = Kind::Input;
        platform::Input::Event input;
        int width = 0, height = 0;
        bool paused = false;
    };

    // False (and error set) when the file is missing or not a recording.
    bool Open(const std::string& path, std::string& error);
    const RecordedRun& run() const { return _run; }
    // The version that wrote the recording is this one.
    bool SameVersion() const;
    // The time step of this frame: its own, else the recording's, else fallback.
    float FrameDt(int frame, float fallback) const;
    // Feeds this frame's events into platform::Input (pauses to onPause).
    void Frame(int frame);
    // The frame the recorded run ended on (its last frame line when the file has no end).
    int endFrame() const { return _end; }
    // The file says where the run ended.
    bool hasEnd() const { return _hasEnd; }

    std::function<void(bool paused)> onPause;

private:
    struct FrameInput {
        std::optional<float> dt;
        std::vector<Event> events;
    };
    RecordedRun _run;
    std::map<int, FrameInput> _frames;
    int _end = 0;
    bool _hasEnd = false;
};

}  // namespace tumblix
