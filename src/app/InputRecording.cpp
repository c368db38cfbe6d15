/*
 * Saves a run's input as text, one JSON object per line, and plays it back frame by frame. The
 * first line holds the settings in RecordedRun, later lines hold the events of frames that had
 * something to tell, and an end line may close the file. The recorder collects events through the
 * Input listener between two BeginFrame calls; the replay reads the whole file in Open and then
 * answers FrameDt and Frame by frame number. EventJson and ParseEvent, like ToJson and FromJson,
 * are two halves of one format and have to change together.
 */
#include "app/InputRecording.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/JsonText.h"
#include "platform/render/Screen.h"

namespace tumblix {
namespace {

// The format that InputRecorder::Open writes and the highest that FromJson accepts. Format 1 lists
// the pointers held in a frame, format 2 lists events, and InputReplay::Open reads both.
constexpr int kFormat = 2;
// Also the upper bound for start levels. It fits in a 32-bit int, so the casts of Whole's result
// lose nothing.
constexpr int kMaxFrame = 1 << 30;

// Accepts lo to hi inclusive and throws otherwise, so the callers' catch blocks can add the place
// to the message. A number written as 1.0 is refused too, because JSON parsing stores it as
// floating point. hi must not be negative, since it is compared as unsigned.
long long Whole(const nlohmann::json& v, long long lo, long long hi) {
    if (!v.is_number_integer()) throw std::invalid_argument("expected a whole number");
    // Above the largest signed number, an unsigned one would read as negative.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi))
        throw std::out_of_range("number out of range");
    long long n = v.get<long long>();
    if (n < lo || n > hi) throw std::out_of_range("number out of range");
    return n;
}

float Coordinate(const nlohmann::json& v) {
    if (!v.is_number()) throw std::invalid_argument("expected a number");
    double d = v.get<double>();
    // The range is tested on the double, before the cast, because a value like 1e300 does not fit
    // a float. NaN needs its own test: it compares false with the limit and would slip through.
    if (!std::isfinite(d) || std::fabs(d) > 1e6) throw std::out_of_range("coordinate out of range");
    return static_cast<float>(d);
}

// A time step: seconds between 0 and 1.
std::optional<float> Step(const nlohmann::json& v) {
    // The negated comparison also turns NaN away; 0 is refused and 1 is allowed. An empty result
    // instead of an exception lets each caller word its own error.
    if (!v.is_number() || !(v.get<double>() > 0) || v.get<double>() > 1) return std::nullopt;
    return v.get<float>();
}

// Takes JSON true and false only, for the header's fields. Key and pause events carry 0 or 1
// instead and go through Whole.
bool Flag(const nlohmann::json& v) {
    if (!v.is_boolean()) throw std::invalid_argument("expected true or false");
    return v.get<bool>();
}

// Builds a list such as ["d", 0, 120, 45], whose four entries are what ParseEvent expects for a
// pointer.
nlohmann::ordered_json Point(const char* kind, int id, platform::Vec2 p) {
    return {kind, id, p.x, p.y};
}

nlohmann::ordered_json EventJson(const platform::Input::Event& e) {
    using K = platform::Input::Event::Kind;
    switch (e.kind) {
        case K::PointerDown:
            return Point("d", e.pointerId, e.position);
        case K::PointerMove:
            return Point("m", e.pointerId, e.position);
        case K::PointerUp:
            return Point("u", e.pointerId, e.position);
        case K::Key:
            return {"k", e.key, e.down ? 1 : 0};
        case K::CancelAll:
            // Falls to the return below the switch, which writes a cancel as a list holding only
            // its kind.
            break;
    }
    return {"c"};
}

// Throws on anything malformed. Pointer, key and cancel events leave e.kind at its default, which
// has to be Input for Frame to pass them on; only "s" and "p" set it.
InputReplay::Event ParseEvent(const nlohmann::json& v) {
    using K = platform::Input::Event::Kind;
    if (!v.is_array() || v.empty() || !v[0].is_string())
        throw std::invalid_argument("an event is [kind, ...]");
    const std::string kind = v[0].get<std::string>();
    // Has to run before v[1] and later entries are read, since indexing a const JSON list past its
    // end is undefined. The count includes the kind: a pointer event has 4 entries, and the
    // message speaks of 3 values.
    auto arity = [&](size_t n) {
        if (v.size() != n)
            throw std::invalid_argument("event \"" + kind + "\" takes " + std::to_string(n - 1) +
                                        " values");
    };
    InputReplay::Event e;
    if (kind == "d" || kind == "m" || kind == "u") {
        arity(4);
        e.input.kind = kind == "d" ? K::PointerDown : kind == "m" ? K::PointerMove : K::PointerUp;
        e.input.pointerId = static_cast<int>(Whole(v[1], 0, 1 << 16));
        e.input.position = {Coordinate(v[2]), Coordinate(v[3])};
    } else if (kind == "k") {
        arity(3);
        if (!v[1].is_string() || v[1].get_ref<const std::string&>().empty() ||
            v[1].get_ref<const std::string&>().size() > 64)
            throw std::invalid_argument("a key is named by a text of 1 to 64 characters");
        e.input.kind = K::Key;
        e.input.key = v[1].get<std::string>();
        e.input.down = Whole(v[2], 0, 1) == 1;
    } else if (kind == "c") {
        arity(1);
        e.input.kind = K::CancelAll;
    } else if (kind == "s") {
        arity(3);
        e.kind = InputReplay::Event::Kind::ScreenSize;
        e.width = static_cast<int>(Whole(v[1], 1, 16384));
        e.height = static_cast<int>(Whole(v[2], 1, 16384));
    } else if (kind == "p") {
        arity(2);
        e.kind = InputReplay::Event::Kind::Pause;
        e.paused = Whole(v[1], 0, 1) == 1;
    } else {
        throw std::invalid_argument("unknown event \"" + kind + "\"");
    }
    return e;
}

InputReplay::Event PointerEvent(platform::Input::Event::Kind kind, int id, platform::Vec2 p) {
    InputReplay::Event e;
    e.input.kind = kind;
    e.input.pointerId = id;
    e.input.position = p;
    return e;
}

}  // namespace

// Leaves dpi, services and freshData unset, and ToJson omits them unless they are filled in
// afterwards.
RecordedRun RecordedRun::Of(const AppOptions& options) {
    RecordedRun run;
    run.version = TUMBLIX_VERSION;
    run.seed = options.seed;
    run.frameDt = options.frameDt;
    run.size = {options.width, options.height};
    run.ab = options.abOverrides;
    run.endless = options.endless;
    run.dev = options.dev;
    run.autoplay = options.autoplay;
    run.startLevel = options.startLevel;
    return run;
}

// Checks every conflict before the first assignment, so a refusal leaves the options untouched. A
// field missing from the recording neither blocks its option nor changes it. The version, dpi,
// services, autoplay and freshData are not copied and have to be read from the run itself.
bool RecordedRun::ApplyTo(AppOptions& options, std::string& error) const {
    const std::pair<bool, const char*> held[] = {
        {seed.has_value(), "--seed"},     {frameDt.has_value(), "--frame-dt"},
        {size.has_value(), "--size"},     {ab.has_value(), "--ab"},
        {services != nullptr, "--service"}, {endless.has_value(), "--endless"},
        {dev.has_value(), "--dev"},       {startLevel.has_value(), "--start-level"},
    };
    for (const auto& [recorded, option] : held)
        if (recorded && std::count(options.runOptions.begin(), options.runOptions.end(), option)) {
            error = std::string(option) + " comes from the recording with --replay; leave it out";
            return false;
        }
    if (seed) options.seed = *seed;
    if (frameDt) options.frameDt = *frameDt;
    if (size) std::tie(options.width, options.height) = *size;
    if (ab) options.abOverrides = *ab;
    if (endless) options.endless = *endless;
    if (dev) options.dev = *dev;
    if (startLevel) options.startLevel = *startLevel;
    return true;
}

// Writes only what is known, so a missing key means unset and not false or 0. The ordered JSON
// type keeps the keys in the order they are added here.
nlohmann::ordered_json RecordedRun::ToJson() const {
    nlohmann::ordered_json j;
    j["recording"] = format;
    if (!version.empty()) j["version"] = version;
    if (seed) j["seed"] = *seed;
    if (frameDt) j["frameDt"] = *frameDt;
    if (size) j["size"] = {size->first, size->second};
    if (dpi) j["dpi"] = *dpi;
    if (services) j["services"] = *services;
    if (ab) {
        // Made an object explicitly so that an empty set of groups is written as {} and not null,
        // which FromJson would refuse.
        nlohmann::ordered_json groups = nlohmann::ordered_json::object();
        for (const auto& [slot, text] : *ab) groups[std::to_string(slot)] = text;
        j["ab"] = groups;
    }
    if (endless) j["endless"] = *endless;
    if (dev) j["dev"] = *dev;
    if (autoplay) j["autoplay"] = *autoplay;
    if (freshData) j["freshData"] = *freshData;
    if (startLevel) j["startLevel"] = *startLevel;
    return j;
}

// Fills a local run and moves it to out only at the end, so a failure leaves out as it was. Keys
// it does not know are ignored.
bool RecordedRun::FromJson(const nlohmann::json& j, RecordedRun& out, std::string& error) {
    RecordedRun run;
    // Names the field being read, for the catch block: a seed of -1 gives "seed: expected a whole
    // number from 0". It has to be set before each field is touched.
    std::string field;
    try {
        field = "recording";
        run.format = static_cast<int>(Whole(j.at("recording"), 0, kMaxFrame));
        if (run.format < 1 || run.format > kFormat) {
            error = "a recording in format " + std::to_string(run.format) +
                    ", which this version does not read (it reads 1 to " + std::to_string(kFormat) +
                    ")";
            return false;
        }
        field = "version";
        if (j.contains("version")) {
            if (!j["version"].is_string() || j["version"].get_ref<const std::string&>().empty())
                throw std::invalid_argument("expected a version text");
            run.version = j["version"].get<std::string>();
        }
        field = "seed";
        if (j.contains("seed")) {
            const auto& s = j["seed"];
            // Whole is not used here because its limits are signed, while a seed may take the full
            // unsigned 64-bit range, up to 18446744073709551615.
            if (!s.is_number_integer() || (!s.is_number_unsigned() && s.get<long long>() < 0))
                throw std::invalid_argument("expected a whole number from 0");
            run.seed = s.get<uint64_t>();
        }
        field = "frameDt";
        if (j.contains("frameDt")) {
            run.frameDt = Step(j["frameDt"]);
            if (!run.frameDt) throw std::invalid_argument("must be a number of seconds between 0 and 1");
        }
        field = "size";
        if (j.contains("size")) {
            const auto& s = j["size"];
            if (!s.is_array() || s.size() != 2) throw std::invalid_argument("expected [width, height]");
            run.size = {static_cast<int>(Whole(s[0], 1, 16384)), static_cast<int>(Whole(s[1], 1, 16384))};
        }
        field = "dpi";
        if (j.contains("dpi")) {
            const auto& d = j["dpi"];
            if (!d.is_number() || !(d.get<double>() > 0) || d.get<double>() > 10000)
                throw std::out_of_range("expected a number from 0 to 10000");
            run.dpi = d.get<float>();
        }
        field = "services";
        if (j.contains("services")) {
            if (!j["services"].is_object()) throw std::invalid_argument("expected an object");
            run.services = std::make_shared<const nlohmann::json>(j["services"]);
        }
        field = "ab";
        if (j.contains("ab")) {
            const auto& groups = j["ab"];
            if (!groups.is_object()) throw std::invalid_argument("expected an object");
            // Makes an empty object count as recorded, with no groups, which differs from a
            // recording without the key.
            run.ab.emplace();
            for (auto it = groups.begin(); it != groups.end(); ++it) {
                const std::string& slot = it.key();
                // At most two digits and nothing else get as far as std::stoi, so it can neither
                // throw nor overflow. "7" and "07" name the same slot, and the one visited later
                // wins.
                if (slot.empty() || slot.size() > 2 ||
                    !std::all_of(slot.begin(), slot.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                    std::stoi(slot) > 63)
                    throw std::invalid_argument("slots are 0 to 63");
                if (!it->is_string() || it->get_ref<const std::string&>().empty())
                    throw std::invalid_argument("a test group is a text");
                (*run.ab)[std::stoi(slot)] = it->get<std::string>();
            }
        }
        // Each pair joins a key with the optional it fills. A missing key leaves that optional
        // empty.
        for (auto [name, flag] : {std::pair{"endless", &run.endless}, std::pair{"dev", &run.dev},
                                  std::pair{"autoplay", &run.autoplay},
                                  std::pair{"freshData", &run.freshData}}) {
            field = name;
            if (j.contains(name)) *flag = Flag(j[name]);
        }
        field = "startLevel";
        if (j.contains("startLevel")) run.startLevel = static_cast<int>(Whole(j["startLevel"], 1, kMaxFrame));
    } catch (const std::exception& e) {
        error = field + ": " + e.what();
        return false;
    }
    out = std::move(run);
    return true;
}

// Starts as an empty list because a default JSON value is null, and a frame can be written without
// any events.
InputRecorder::InputRecorder()
    : _events(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::array())) {}

// Covers a recorder that was never closed: the pending frame is saved but no end line is written.
// After an earlier Close this does nothing.
InputRecorder::~InputRecorder() { Close(0); }

bool InputRecorder::Open(const std::string& path, const RecordedRun& run, std::string& error) {
    _out.open(path, std::ios::binary | std::ios::trunc);
    if (!_out) {
        error = "cannot write the recording " + path;
        return false;
    }
    // The header gets the current format whatever the given run says, since the lines that follow
    // are written that way.
    RecordedRun header = run;
    header.format = kFormat;
    _out << header.ToJson().dump() << "\n";
    _frameDt = run.frameDt.value_or(0);
    // The starting size is already in the header, so ScreenSize adds an event only on a change.
    // Without a recorded size, the first real size counts as one.
    _screen = run.size.value_or(std::pair{0, 0});
    // The listener holds this recorder's address, so the recorder must stay in place until Close
    // removes it. It is set after the header is written, and not at all when the file cannot be
    // opened.
    platform::Input::SetListener([this](const platform::Input::Event& e) { Add(EventJson(e)); });
    return true;
}

// Events keep arriving after a frame has begun, so a frame is written only when the next one
// starts, or in Close. Calling this again with the same number just replaces the time step.
void InputRecorder::BeginFrame(int frame, float dt) {
    if (frame != _frame) WriteFrame();
    _frame = frame;
    _dt = dt;
}

void InputRecorder::ScreenSize(int width, int height) {
    if (_screen == std::pair{width, height}) return;
    _screen = {width, height};
    Add(nlohmann::ordered_json{"s", width, height});
}

void InputRecorder::Pause(bool paused) { Add(nlohmann::ordered_json{"p", paused ? 1 : 0}); }

void InputRecorder::Add(nlohmann::ordered_json event) {
    // Events are dropped while no file is open, so ScreenSize and Pause may be called at any time.
    if (_out.is_open()) _events->push_back(std::move(event));
}

void InputRecorder::WriteFrame() {
    // A step is stored only if it differs from the run's. With a run step of 0.5, a frame of 0.5
    // without events writes nothing, while one of 0.25 writes "dt" and an empty "e". When the run
    // has no step, _frameDt is 0 and every positive step is stored.
    const bool ownDt = _dt > 0 && _dt != _frameDt;
    if (!_out.is_open() || (_events->empty() && !ownDt)) return;
    nlohmann::ordered_json line;
    line["f"] = _frame;
    if (ownDt) line["dt"] = _dt;
    // The moved-from value can't be relied on as a list, so a fresh one replaces it once the line
    // is out.
    line["e"] = std::move(*_events);
    _out << line.dump() << "\n";
    *_events = nlohmann::ordered_json::array();
}

void InputRecorder::Close(int lastFrame) {
    if (!_out.is_open()) return;
    // Removed first, so no event can reach the recorder once it is closing.
    platform::Input::SetListener({});
    WriteFrame();
    // Comes after the last frame's line, as the reader allows nothing behind it. A begun frame may
    // be ahead of lastFrame: with 99 passed and frame 100 begun, the end is 100, since the reader
    // refuses an end before the last recorded frame.
    if (lastFrame > 0) _out << nlohmann::ordered_json{{"end", std::max(lastFrame, _frame)}}.dump() << "\n";
    _out.flush();
    _out.close();
}

// Stores the settings and frames as it reads them, so after a false return they may be partly
// filled and must not be played. Blank lines are skipped but still counted for the error messages.
bool InputReplay::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path;
        return false;
    }
    bool haveHeader = false;
    int last = -1;
    std::map<int, std::map<int, platform::Vec2>> held;  // format 1: the pointers held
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
            if (!haveHeader) {
                if (!j.is_object() || !j.contains("recording")) {
                    error = path + " is not a recording";
                    return false;
                }
                std::string why;
                if (!RecordedRun::FromJson(j, _run, why)) {
                    error = path + ":" + std::to_string(lineNo) + ": " + why;
                    return false;
                }
                haveHeader = true;
                continue;
            }
            if (_hasEnd) throw std::invalid_argument("nothing may follow the end line");
            if (!j.is_object()) throw std::invalid_argument("a line is an object");
            if (_run.format >= 2 && j.contains("end")) {
                _end = static_cast<int>(Whole(j["end"], std::max(last, 1), kMaxFrame));
                _hasEnd = true;
                continue;
            }
            if (_run.format == 1) {
                int f = static_cast<int>(Whole(j.at("f"), 0, kMaxFrame));
                const auto& list = j.at("p");
                if (!list.is_array()) throw std::invalid_argument("\"p\" must be a list");
                std::map<int, platform::Vec2> pointers;
                for (const auto& p : list) {
                    if (!p.is_array() || p.size() != 3) throw std::invalid_argument("a pointer is [id, x, y]");
                    pointers[static_cast<int>(Whole(p[0], 0, 1 << 16))] = {Coordinate(p[1]), Coordinate(p[2])};
                }
                // A repeated frame number replaces the earlier list. Format 1 lines may come in
                // any order, because the map sorts them before they are turned into events.
                held[f] = std::move(pointers);
                last = std::max(last, f);
                continue;
            }
            int f = static_cast<int>(Whole(j.at("f"), 1, kMaxFrame));
            // Also refuses a repeated frame, whose events would otherwise be appended to those
            // already stored.
            if (f <= last) throw std::invalid_argument("frames must come in increasing order");
            last = f;
            FrameInput& frame = _frames[f];
            if (j.contains("dt")) {
                frame.dt = Step(j["dt"]);
                if (!frame.dt) throw std::invalid_argument("dt must be a number of seconds between 0 and 1");
            }
            const auto& list = j.at("e");
            if (!list.is_array()) throw std::invalid_argument("\"e\" must be a list");
            for (const auto& e : list) frame.events.push_back(ParseEvent(e));
        } catch (const std::exception& e) {
            error = path + ":" + std::to_string(lineNo) + ": " + e.what();
            return false;
        }
    }
    if (!haveHeader) {
        error = path + " is empty";
        return false;
    }
    // Format 1: the downs, moves and ups that lead from one list of held pointers to the next.
    using K = platform::Input::Event::Kind;
    // Say pointer 1 is held at (5,5) in frame 10, at (7,5) beside a new pointer 2 in frame 12, and
    // none in frame 15. That gives a down for 1, then a move for 1 and a down for 2, then two ups
    // at the last known positions. Ups come first within a frame. Pointers in the final list get
    // no up.
    std::map<int, platform::Vec2> was;
    for (const auto& [f, now] : held) {
        auto& events = _frames[f].events;
        for (const auto& [id, pos] : was)
            if (!now.count(id)) events.push_back(PointerEvent(K::PointerUp, id, pos));
        for (const auto& [id, pos] : now) {
            auto it = was.find(id);
            if (it == was.end())
                events.push_back(PointerEvent(K::PointerDown, id, pos));
            else if (!(it->second == pos))
                events.push_back(PointerEvent(K::PointerMove, id, pos));
        }
        was = now;
    }
    // Without an end line the replay ends at the last frame listed, or at 0 if there is none.
    if (!_hasEnd) _end = std::max(last, 0);
    return true;
}

bool InputReplay::SameVersion() const { return _run.version == TUMBLIX_VERSION; }

// The frame's own step wins, then the run's, then the fallback. This mirrors WriteFrame, which
// leaves out a step equal to the run's.
float InputReplay::FrameDt(int frame, float fallback) const {
    auto it = _frames.find(frame);
    if (it != _frames.end() && it->second.dt) return *it->second.dt;
    return _run.frameDt.value_or(fallback);
}

// Replays the events in the order they were recorded, so a size change takes effect before the
// pointer events that followed it. A frame without an entry had no input.
void InputReplay::Frame(int frame) {
    auto it = _frames.find(frame);
    if (it == _frames.end()) return;
    using K = platform::Input::Event::Kind;
    for (const Event& e : it->second.events) {
        switch (e.kind) {
            case Event::Kind::ScreenSize:
                platform::Screen::SetSize(e.width, e.height);
                // Moves on to the next event; only Input events break out of this switch and reach
                // the one below.
                continue;
            case Event::Kind::Pause:
                if (onPause) onPause(e.paused);
                continue;
            case Event::Kind::Input:
                break;
        }
        const platform::Input::Event& in = e.input;
        switch (in.kind) {
            case K::PointerDown:
                platform::Input::InjectPointerDown(in.pointerId, in.position);
                break;
            case K::PointerMove:
                platform::Input::InjectPointerMove(in.pointerId, in.position);
                break;
            case K::PointerUp:
                platform::Input::InjectPointerUp(in.pointerId, in.position);
                break;
            case K::Key:
                platform::Input::InjectKey(in.key, in.down);
                break;
            case K::CancelAll:
                platform::Input::CancelAll();
                break;
        }
    }
}

}  // namespace tumblix
