#pragma once
// Per-frame pointer input written to and read from a file, so a run can be replayed to
// the same end. One JSON object a line: a header with the run's settings, then one line
// per frame whose pointers changed: {"f": frame, "p": [[id, x, y], ...]}.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"

namespace tumblix {

class InputRecorder {
public:
    // False (and error set) when the file cannot be written.
    bool Open(const std::string& path, const nlohmann::json& header, std::string& error);
    // The pointers held at the end of this frame's input.
    void Frame(int frame, const std::map<int, platform::Vec2>& pointers);
    void Close();

private:
    std::ofstream _out;
    std::map<int, platform::Vec2> _last;
};

class InputReplay {
public:
    // False (and error set) when the file is missing or not a recording.
    bool Open(const std::string& path, std::string& error);
    const nlohmann::json& header() const { return _header; }
    // The recorded run's frame time; 0 when the header has none.
    float frameDt() const { return _frameDt; }
    // Feeds this frame's pointer changes into platform::Input.
    void Frame(int frame);
    // The last frame the recording holds input for.
    int lastFrame() const { return _frames.empty() ? 0 : _frames.rbegin()->first; }

private:
    nlohmann::json _header;
    float _frameDt = 0;
    std::map<int, std::map<int, platform::Vec2>> _frames;
    std::map<int, platform::Vec2> _held;
};

}  // namespace tumblix
