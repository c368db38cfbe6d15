#include "app/InputRecording.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/FieldVisitor.h"
#include "platform/core/JsonText.h"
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
            std::string parseError;
            std::optional<nlohmann::json> parsed = platform::ParseJson(line, &parseError);
            if (!parsed) throw std::invalid_argument(parseError);
            nlohmann::json j = std::move(*parsed);
            if (lineNo == 1) {
                if (!j.is_object() || !j.contains("recording")) {
                    error = path + " is not a recording";
                    return false;
                }
                _header = j;
                if (j.contains("frameDt")) {
                    const auto& dt = j["frameDt"];
                    if (!dt.is_number() || !(dt.get<double>() > 0) || dt.get<double>() > 1) {
                        error = path + ":1: frameDt must be a number of seconds between 0 and 1";
                        return false;
                    }
                    _frameDt = dt.get<float>();
                }
                continue;
            }
            auto whole = [](const nlohmann::json& v, long long lo, long long hi) {
                if (!v.is_number_integer()) throw std::invalid_argument("expected a whole number");
                long long n = v.get<long long>();
                if (n < lo || n > hi) throw std::out_of_range("number out of range");
                return static_cast<int>(n);
            };
            auto coordinate = [](const nlohmann::json& v) {
                if (!v.is_number()) throw std::invalid_argument("expected a number");
                double d = v.get<double>();
                if (!std::isfinite(d) || std::fabs(d) > 1e6) throw std::out_of_range("coordinate out of range");
                return static_cast<float>(d);
            };
            int f = whole(j.at("f"), 0, 1 << 30);
            const auto& list = j.at("p");
            if (!list.is_array()) throw std::invalid_argument("\"p\" must be a list");
            std::map<int, platform::Vec2> pointers;
            for (const auto& p : list) {
                if (!p.is_array() || p.size() != 3) throw std::invalid_argument("a pointer is [id, x, y]");
                pointers[whole(p[0], 0, 1 << 16)] = {coordinate(p[1]), coordinate(p[2])};
            }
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
