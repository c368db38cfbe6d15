#include "app/InputRecording.h"

#include "platform/core/FieldVisitor.h"
#include "platform/input/Input.h"

namespace tumblix {

bool InputRecorder::Open(const std::string& path, const nlohmann::json& header,
                         std::string& error) {
    _out.open(path, std::ios::binary | std::ios::trunc);
    if (!_out) {
        error = "cannot write the recording " + path;
        return false;
    }
    nlohmann::json h = header;
    h["recording"] = 1;
    _out << h.dump() << "\n";
    return true;
}

void InputRecorder::Frame(int frame, const std::map<int, platform::Vec2>& pointers) {
    if (!_out || pointers == _last) return;
    nlohmann::json p = nlohmann::json::array();
    for (auto& [id, pos] : pointers) p.push_back({id, pos.x, pos.y});
    _out << nlohmann::json{{"f", frame}, {"p", p}}.dump() << "\n";
    _last = pointers;
}

void InputRecorder::Close() {
    if (_out) _out.flush();
    _out.close();
}

bool InputReplay::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty()) continue;
        try {
            nlohmann::json j = nlohmann::json::parse(line);
            if (lineNo == 1) {
                if (!j.is_object() || !j.contains("recording")) {
                    error = path + " is not a recording";
                    return false;
                }
                _header = j;
                continue;
            }
            int f = j.at("f").get<int>();
            std::map<int, platform::Vec2> pointers;
            for (const auto& p : j.at("p"))
                pointers[p.at(0).get<int>()] = {p.at(1).get<float>(), p.at(2).get<float>()};
            _frames[f] = std::move(pointers);
        } catch (const std::exception& e) {
            error = path + ":" + std::to_string(lineNo) + ": " + e.what();
            return false;
        }
    }
    if (_header.is_null()) {
        error = path + " is empty";
        return false;
    }
    return true;
}

void InputReplay::Frame(int frame) {
    auto it = _frames.find(frame);
    if (it == _frames.end()) return;
    const auto& now = it->second;
    for (auto& [id, pos] : _held)
        if (!now.count(id)) platform::Input::InjectPointerUp(id, pos);
    for (auto& [id, pos] : now) {
        if (!_held.count(id))
            platform::Input::InjectPointerDown(id, pos);
        else if (!(_held[id] == pos))
            platform::Input::InjectPointerMove(id, pos);
    }
    _held = now;
}

}  // namespace tumblix
