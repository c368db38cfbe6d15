/*
 * Turns a level recipe in JSON into a level prefab, or into a list of errors when the recipe
 * cannot give a playable road. A builder parses the recipe into sections, walks them into control
 * points, and samples the spline through those points by distance along the road. Balls, walls,
 * traps, bars and poles are then placed by distance on those samples. The parse must succeed
 * before the later steps run; those steps gather their errors together, and the prefab is written
 * only if none were found. Random choices come from one seeded generator, so the order of the
 * draws is part of the result.
 */
#include "levelgen/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "geometry/QuadraticBSpline3.h"
#include "geometry/RoadGenerator.h"
#include "levelgen/ContentAssets.h"
#include "game/GameRuleUtilities.h"
#include "levelgen/Rng.h"

namespace levelgen {

using platform::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
// Section lengths are divided into steps of about this size, stretched lengths are rounded to
// whole multiples of it, and the approach is built from 48 / 8 = 6 of them.
constexpr float kPointStep = 8;     // road units between control points
constexpr float kStartHeight = 14;  // road height at the start, above the sea at -3
constexpr float kMinHeight = 1;     // the road never comes closer to the sea than this
// Above the sea surface (-3), so a ball floating there still touches the volume.
constexpr float kSeaTrapTop = -1.5f;
constexpr float kApproach = 48;  // straight run into the goal along +z at x = 0
constexpr float kMaxGap = 10;
constexpr float kMaxPole = 48;
constexpr float kEffectiveGravity = 29.81f;  // world gravity plus the player's constant force
// Sets how far the far side of a gap is lowered. A lower speed means a longer flight, so the
// landing drops further.
constexpr float kSlowestSpeed = 26 * 0.8f * 0.9f;
// Road kept free at both ends of a section when balls, trap rows and bars are spread over it.
constexpr float kItemMargin = 6;
constexpr int kDivision = 8;  // rings per control point (8 units apart): a ring per unit

// Which side of the road a pole continues from; None marks a section without a pole.
enum class Pole { None = -1, Left = 0, Center = 1, Right = 2 };

// One recipe section after parsing. The initial values stand for keys the recipe leaves out,
// except length, which the parser sets to 20.
struct Section {
    int index = 0;
    float length = 0;
    float turn = 0;   // degrees, positive to the left
    float climb = 0;  // height change over the section
    // Negative means not given: the road then keeps the width the previous section ended with.
    float width = -1;
    bool gap = false;
    Pole pole = Pole::None;
    std::string balls;
    // 0 leaves the count to the pattern: 3 for a ladder or row, 2 for pairs, 4 for a cluster.
    int ballCount = 0;
    bool hasWall = false;
    // How many doublings the wall stays below the number the player is expected to hold there.
    int wallMargin = 0;
    int wallNumber = 0;  // log number; 0 = from the margin
    int wallMerges = -1;  // merges past the start number it asks for; -1 = from the margin
    int traps = 0;
    int bars = 0;
};

// A control point of the road spline. isEnd marks the point where a road piece stops: between it
// and the next point there is a gap or a pole instead of road.
struct Point {
    Vec3 position;
    float width;
    bool isEnd = false;
};

// A point on the finished curve with its frame. t counts control points, so t = 3 belongs to point
// 3, while s is the distance travelled along the curve, which is what content is placed by.
struct Sample {
    float t;
    Vec3 position, forward, right, up;
    float width;
    float s;
    bool gap;
};

// What the reachability check needs to know of a ball or wall. log is the content's own number,
// before the gauge raise: the number a ball merges with, or the least number that passes a wall.
struct Item {
    float s;
    enum Kind { BallItem, WallItem } kind;
    int log;
    int section;
};

// Builds one level and is then spent: the steps append to shared members and Run moves the result
// out. The recipe is held by reference, so it must outlive the builder.
class Builder {
public:
    Builder(const Json& recipe, long long seed)
        : _recipe(recipe), _rng(static_cast<uint64_t>(seed)) {}

    LevelResult Run();

private:
    // Collects the message and lets the caller carry on, so one run can report several problems. A
    // single entry is enough to keep the prefab from being written.
    void Error(const std::string& text) { _result.errors.push_back(text); }
    std::string Where(int section) const { return "section " + std::to_string(section) + ": "; }
    bool ParseRecipe();
    bool ParseSection(const Json& j, int index, Section& out);
    void BuildPoints();
    void BuildSamples();
    Sample At(float s) const;
    void PlaceContent();
    void PlaceBalls(const Section& sec, float s0, float s1);
    void PlaceWall(const Section& sec, float s);
    void PlaceTraps(const Section& sec, float s0, float s1);
    void PlaceBars(const Section& sec, float s0, float s1);
    void PlacePole(const Section& sec, int endPoint);
    void AddBall(float s, float x, int log, int section);
    void CheckReachability();
    void CheckRoad();
    int FloorVertices() const;
    Json Emit();
    // Valid once BuildSamples has filled the samples and the section ranges.
    float SectionStart(int i) const { return _samples[_sectionRange[i].first].s; }
    float SectionEnd(int i) const { return _samples[_sectionRange[i].second].s; }
    // Usable distance from the centre line to the side: a road 13 wide gives 6.5 - 0.54 = 5.96.
    float Half(float width) const { return width * 0.5f - ContentSizes::kRailInset; }

    const Json& _recipe;
    // Adding, removing or reordering a draw changes what follows it in levels made from the same
    // seed.
    Rng _rng;
    LevelResult _result;
    std::string _name;
    float _width = 13;
    float _speed = 26;
    float _forceSensitivity = 400;
    // Lengthens the road sections (not gaps or poles): a player who starts with a larger
    // number rolls faster, so later levels need longer roads for the same play time.
    float _stretch = 1;
    // How much the power gauge a player has at this level raises the lying balls (as the
    // level's ball manager does); walls are drawn raised by as much, so they keep asking
    // for the merges the road offers. Log numbers below are the content's own, unraised.
    int _raise = 0;
    std::vector<Section> _sections;
    std::vector<Point> _points;
    // Neighbouring sections share a point: the last one of a section is the first one of the next.
    std::vector<std::pair<int, int>> _sectionPoints;       // first and last control point
    std::vector<std::pair<size_t, size_t>> _sectionRange;  // first and last sample
    std::vector<Sample> _samples;
    std::vector<vantu::QuadraticBSpline3> _curves;
    std::vector<Item> _items;
    // Carried from section to section as balls are placed, and read by walls that are given as a
    // margin. It starts at 1, the number 2.
    int _expected = 1;  // the player's number if it takes what each pattern offers
    Json _balls = Json::array(), _walls = Json::array(), _traps = Json::array(),
         _bars = Json::array(), _poles = Json::array();
    std::vector<std::pair<float, std::vector<std::pair<float, float>>>> _trapRows;
};

// Fills the section and reports the problems found, going on after a bad key so they show up in
// one run. On false the caller drops the section.
bool Builder::ParseSection(const Json& j, int index, Section& s) {
    s.index = index;
    if (!j.is_object()) {
        Error(Where(index) + "must be an object");
        return false;
    }
    static const std::set<std::string> known = {"length", "turn", "climb",  "width",
                                                "gap",    "pole", "balls",  "wall",
                                                "traps",  "bars", "comment"};
    bool ok = true;
    // A misspelt key would otherwise be ignored and leave its default in force unnoticed.
    // \"comment\" is accepted and has no effect.
    for (auto& [key, value] : j.items())
        if (!known.count(key)) {
            Error(Where(index) + "unknown key \"" + key + "\"");
            ok = false;
        }
    // A missing key leaves the value at its default; a wrong type is an error.
    auto number = [&](const char* key, float& out) {
        if (!j.contains(key)) return;
        if (!j[key].is_number()) {
            Error(Where(index) + "\"" + key + "\" must be a number");
            ok = false;
            return;
        }
        out = j[key].get<float>();
    };
    auto count = [&](const char* key, int& out, int max) {
        if (!j.contains(key)) return;
        if (!j[key].is_number_integer() || j[key].get<int>() < 0 || j[key].get<int>() > max) {
            Error(Where(index) + "\"" + key + "\" must be a whole number from 0 to " +
                  std::to_string(max));
            ok = false;
            return;
        }
        out = j[key].get<int>();
    };
    s.length = 20;
    number("length", s.length);
    number("turn", s.turn);
    number("climb", s.climb);
    number("width", s.width);
    count("traps", s.traps, 6);
    count("bars", s.bars, 6);
    if (j.contains("gap")) {
        if (!j["gap"].is_boolean()) {
            Error(Where(index) + "\"gap\" must be true or false");
            ok = false;
        } else {
            s.gap = j["gap"].get<bool>();
        }
    }
    if (j.contains("pole")) {
        std::string p = j["pole"].is_string() ? j["pole"].get<std::string>() : "";
        if (p == "left")
            s.pole = Pole::Left;
        else if (p == "center")
            s.pole = Pole::Center;
        else if (p == "right")
            s.pole = Pole::Right;
        else {
            Error(Where(index) + "\"pole\" must be \"left\", \"center\" or \"right\"");
            ok = false;
        }
    }
    if (j.contains("balls")) {
        const Json& b = j["balls"];
        static const std::set<std::string> patterns = {"ladder", "pairs", "row", "cluster"};
        // Takes either a plain name or an object with \"pattern\" and an optional \"count\". Other
        // shapes fail the lookup below and get the same message as an unknown pattern.
        std::string pattern = b.is_string() ? b.get<std::string>()
                              : b.is_object() && b.contains("pattern") && b["pattern"].is_string()
                                  ? b["pattern"].get<std::string>()
                                  : "";
        if (!patterns.count(pattern)) {
            Error(Where(index) + "\"balls\" must name a pattern: ladder, pairs, row or cluster");
            ok = false;
        } else {
            s.balls = pattern;
            if (b.is_object() && b.contains("count")) {
                if (!b["count"].is_number_integer() || b["count"].get<int>() < 1 ||
                    b["count"].get<int>() > 8) {
                    Error(Where(index) + "\"balls\".\"count\" must be a whole number from 1 to 8");
                    ok = false;
                } else {
                    s.ballCount = b["count"].get<int>();
                }
            }
        }
    }
    // Three forms are accepted: a whole number as a margin, an object with \"merges\", or an
    // object with \"number\". If an object has both keys, \"merges\" wins.
    if (j.contains("wall")) {
        const Json& w = j["wall"];
        s.hasWall = true;
        if (w.is_number_integer()) {
            s.wallMargin = w.get<int>();
        } else if (w.is_object() && w.contains("merges")) {
            if (!w["merges"].is_number_integer() || w["merges"].get<int>() < 0 ||
                w["merges"].get<int>() >= ContentSizes::kMaxLog) {
                Error(Where(index) + "a wall's \"merges\" must be a whole number from 0 to " +
                      std::to_string(ContentSizes::kMaxLog - 1));
                ok = false;
            } else {
                s.wallMerges = w["merges"].get<int>();
            }
        } else if (w.is_object() && w.contains("number") && w["number"].is_number_integer()) {
            long long n = w["number"].get<long long>();
            // Finds the first power of two not below n: 64 stops at log 6 and matches, while 100
            // stops at 7, where 128 differs, and is refused. The bound of 40 keeps the shift in
            // range for huge input.
            int log = 0;
            while (log < 40 && (1LL << log) < n) ++log;
            if (n < 2 || (1LL << log) != n || log > ContentSizes::kMaxLog) {
                Error(Where(index) + "a wall's number must be a power of two from 2 to 4096");
                ok = false;
            }
            s.wallNumber = log;
        } else {
            Error(Where(index) +
                  "\"wall\" must be a margin below the reachable number, {\"merges\": K} or "
                  "{\"number\": N}");
            ok = false;
        }
    }
    if (s.length <= 0) {
        Error(Where(index) + "\"length\" must be positive");
        ok = false;
    }
    if (s.width >= 0 &&
        (s.width < LevelGenerator::kMinWidth || s.width > LevelGenerator::kMaxWidth)) {
        Error(Where(index) + "road width " + std::to_string(s.width) + " is outside 9 to 20");
        ok = false;
    }
    if (std::fabs(s.turn) > 120) {
        Error(Where(index) + "a turn of more than 120 degrees in one section folds the road");
        ok = false;
    }
    bool special = s.gap || s.pole != Pole::None;
    if (s.gap && s.pole != Pole::None) {
        Error(Where(index) + "a section is either a gap or a pole, not both");
        ok = false;
    }
    // BuildPoints reads nothing but the length of a gap or pole, so a turn, climb or width given
    // here would be lost without a word.
    if (special && (s.turn != 0 || s.climb != 0 || s.width >= 0 || !s.balls.empty() || s.hasWall ||
                    s.traps || s.bars)) {
        Error(Where(index) + "a gap or pole section carries nothing else and runs straight");
        ok = false;
    }
    if (s.gap && s.length > kMaxGap) {
        Error(Where(index) + "a gap longer than " + std::to_string(static_cast<int>(kMaxGap)) +
              " cannot be jumped by the slowest ball");
        ok = false;
    }
    if (s.pole != Pole::None && s.length > kMaxPole) {
        Error(Where(index) + "a pole longer than " + std::to_string(static_cast<int>(kMaxPole)) +
              " is not allowed");
        ok = false;
    }
    // One full point step. The test sees the length as written, before stretching; stretching
    // cannot go below 8 either, since it keeps at least one step.
    if (!special && s.length < 8) {
        Error(Where(index) + "a road section must be at least 8 long");
        ok = false;
    }
    return ok;
}

// Reads the recipe into the members and returns false if an error was found. A missing name or
// section list ends the parse at once; other faults are collected first.
bool Builder::ParseRecipe() {
    if (!_recipe.is_object()) {
        Error("the recipe must be a JSON object");
        return false;
    }
    if (!_recipe.contains("name") || !_recipe["name"].is_string() ||
        _recipe["name"].get<std::string>().empty()) {
        Error("the recipe needs a \"name\" (the level asset's name)");
        return false;
    }
    _name = _recipe["name"].get<std::string>();
    for (char c : _name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
            Error("the name \"" + _name + "\" may hold only letters, digits, '_' and '-'");
            return false;
        }
    if (_recipe.contains("width")) {
        if (!_recipe["width"].is_number())
            Error("\"width\" must be a number");
        else
            _width = _recipe["width"].get<float>();
        if (_width < LevelGenerator::kMinWidth || _width > LevelGenerator::kMaxWidth)
            Error("road width " + std::to_string(_width) + " is outside 9 to 20");
    }
    // An optional number within a range; the range is named as the recipe writer reads it.
    auto ranged = [&](const char* key, float lo, float hi, const char* range, float& out) {
        if (!_recipe.contains(key)) return;
        const Json& v = _recipe[key];
        if (!v.is_number() || v.get<float>() < lo || v.get<float>() > hi)
            Error("\"" + std::string(key) + "\" must be a number from " + range);
        else
            out = v.get<float>();
    };
    ranged("speed", 10, 40, "10 to 40", _speed);
    ranged("stretch", 0.5f, 4, "0.5 to 4", _stretch);
    // The raise equals the gauge up to 11 and is one less from 12 on, so a gauge of 13 gives a
    // raise of 12.
    if (_recipe.contains("gauge")) {
        const Json& g = _recipe["gauge"];
        if (!g.is_number_integer() || g.get<int>() < 0 || g.get<int>() > 40)
            Error("\"gauge\" must be a whole number from 0 to 40");
        else  // the ball manager's raise: a gauge of 12 starts as 11 does
            _raise = g.get<int>() >= 12 ? g.get<int>() - 1 : g.get<int>();
    }
    if (_recipe.contains("forceSensitivity")) {
        if (!_recipe["forceSensitivity"].is_number() ||
            _recipe["forceSensitivity"].get<float>() <= 0)
            Error("\"forceSensitivity\" must be a positive number");
        else
            _forceSensitivity = _recipe["forceSensitivity"].get<float>();
    }
    if (!_recipe.contains("sections") || !_recipe["sections"].is_array() ||
        _recipe["sections"].empty()) {
        Error(
            "the recipe needs \"sections\", a non-empty list: without them there are not two road "
            "points");
        return false;
    }
    // Earlier errors already decide the outcome, but the sections are still parsed so their errors
    // are reported too.
    bool ok = _result.errors.empty();
    int i = 0;
    // A section that fails does not stop the loop, and i counts it, so messages name the position
    // in the recipe. When stretched, a length of 20 at stretch 1.5 becomes 30 / 8 = 3.75, rounded
    // to 4 steps or 32 units; at stretch 1 it stays 20.
    for (const Json& j : _recipe["sections"]) {
        Section s;
        if (ParseSection(j, i, s)) {
            // Whole steps of 8: on a straight run, uneven point spacing from rounding makes
            // the road's frame query miss the road.
            if (!s.gap && s.pole == Pole::None && _stretch != 1)
                s.length =
                    std::max(1.0f, std::round(s.length * _stretch / kPointStep)) * kPointStep;
            _sections.push_back(s);
        } else
            ok = false;
        ++i;
    }
    if (!ok) return false;
    // Runs only when no section was dropped, so k matches the recipe's own numbering. A gap or
    // pole needs a road piece before it to start from, but it may come last, as the approach
    // supplies the road after it.
    float turns = 0;
    for (size_t k = 0; k < _sections.size(); ++k) {
        const Section& s = _sections[k];
        turns += s.turn;
        bool special = s.gap || s.pole != Pole::None;
        bool prevSpecial = k > 0 && (_sections[k - 1].gap || _sections[k - 1].pole != Pole::None);
        if (special && (k == 0 || prevSpecial)) {
            Error(Where(static_cast<int>(k)) + "a gap or pole must follow a road section");
            ok = false;
        }
    }
    // The tolerance takes up float rounding from turns that are not whole degrees.
    if (std::fabs(turns) > 0.01f) {
        Error("the turns add up to " + std::to_string(turns) +
              " degrees; they must cancel so the road ends along +z into the goal");
        ok = false;
    }
    return ok;
}

// Eases from 0 to 1 with no slope at either end, so a climb starts and finishes level and sections
// join without a kink in height.
float SmoothStep(float x) { return x * x * (3 - 2 * x); }

// Walks the sections from the start, keeping position, heading and width from one to the next, and
// lays down the control points. The approach follows, and at last the whole road is moved
// sideways.
void Builder::BuildPoints() {
    Vec3 pos{0, kStartHeight, 0};
    float heading = 0;
    float width = _width;
    _points.push_back({pos, width, false});
    // Heading 0 runs along +z and a positive heading swings towards -x, which is why positive
    // turns go left.
    auto dir = [&] { return Vec3{-std::sin(heading), 0, std::cos(heading)}; };
    for (const Section& s : _sections) {
        int first = static_cast<int>(_points.size()) - 1;
        // The piece ends at the last point laid, and a single new point marks the far side, so no
        // control points lie in between.
        if (s.gap || s.pole != Pole::None) {
            _points.back().isEnd = true;
            Vec3 next = pos + dir() * s.length;
            if (s.gap) {
                // Lowers the landing by the fall during the slowest crossing plus one unit. A gap
                // of 10 takes 10 / 18.72 = 0.53 s, a fall of about 4.25, so the road goes on about
                // 5.25 lower.
                float t = s.length / kSlowestSpeed;
                next.y -= 0.5f * kEffectiveGravity * t * t + 1.0f;
            }
            pos = next;
            _points.push_back({pos, width, false});
        } else {
            // Rounding to the nearest count makes the real spacing differ a little from 8: a
            // length of 20 gives 3 steps of 6.67 each.
            int n = std::max(1, static_cast<int>(std::lround(s.length / kPointStep)));
            float w0 = width, w1 = s.width >= 0 ? s.width : width;
            for (int i = 1; i <= n; ++i) {
                float a = static_cast<float>(i) / n, b = static_cast<float>(i - 1) / n;
                // The heading turns before the step is taken, so the last step already runs in the
                // section's final direction. A turn of 90 degrees in 3 steps runs at 30, 60 and
                // 90.
                heading += s.turn * kPi / 180 / n;
                pos = pos + dir() * (s.length / n);
                // Adds the difference between two points of the eased curve, so the steps sum to
                // the full climb. A climb of 8 in 4 steps rises 1.25, 2.75, 2.75 and 1.25.
                pos.y += s.climb * (SmoothStep(a) - SmoothStep(b));
                width = w0 + (w1 - w0) * a;
                _points.push_back({pos, width, false});
            }
        }
        _sectionPoints.push_back({first, static_cast<int>(_points.size()) - 1});
    }
    // The parser made sure the turns cancel, so these points run along +z, at the last width and
    // height.
    int n = static_cast<int>(kApproach / kPointStep);
    for (int i = 0; i < n; ++i) {
        pos = pos + dir() * kPointStep;
        _points.push_back({pos, width, false});
    }
    // The goal pulls the ball to x = 0, so the road must end there.
    float shift = -_points.back().position.x;
    // Shifting the points together keeps the road's shape. A course that drifts to x = -12 starts
    // at x = 12 instead. This must come before the curves are built from the points.
    for (Point& p : _points) p.position.x += shift;
}

// Blends the widths of the nearest point and its two neighbours with quadratic B-spline weights.
// On a point itself the weights are 1/8, 3/4 and 1/8, so widths 13, 13, 15 give 13.25 at the
// middle one. At both ends a neighbour is extrapolated, which makes the end widths exact. Needs at
// least two points.
float WidthAt(const std::vector<Point>& p, float t) {
    int n = static_cast<int>(p.size());
    int k = std::clamp(static_cast<int>(std::floor(t + 0.5f)), 0, n - 1);
    float u = t - static_cast<float>(k);
    float b = p[k].width;
    float a = k > 0 ? p[k - 1].width : 2 * p[0].width - p[1].width;
    float c = k < n - 1 ? p[k + 1].width : 2 * p[n - 1].width - p[n - 2].width;
    return 0.5f * (0.5f - u) * (0.5f - u) * a + (0.75f - u * u) * b +
           0.5f * (0.5f + u) * (0.5f + u) * c;
}

// Builds one curve for each control point and samples them into a table of positions, frames and
// distances. The end points get mirrored neighbours, so the first and last curves have three
// points to work from too.
void Builder::BuildSamples() {
    int n = static_cast<int>(_points.size());
    for (int k = 0; k < n; ++k) {
        Vec3 prev = k > 0 ? _points[k - 1].position : _points[0].position * 2 - _points[1].position;
        Vec3 next = k < n - 1 ? _points[k + 1].position
                              : _points[n - 1].position * 2 - _points[n - 2].position;
        _curves.emplace_back(prev, _points[k].position, next, static_cast<float>(k));
    }
    // With 16 samples for each control point, point k falls exactly on sample k * 16; the section
    // ranges at the end rely on that.
    const int per = 16;
    std::vector<std::pair<int, int>> gaps;
    for (int k = 0; k + 1 < n; ++k)
        if (_points[k].isEnd) gaps.push_back({k, k + 1});
    // Distance is summed over the straight pieces between samples. It runs on across gaps and
    // poles, so the distances in messages include them.
    float s = 0;
    Vec3 last{};
    for (int i = 0; i <= (n - 1) * per; ++i) {
        float t = static_cast<float>(i) / per;
        // Curve k covers t from k - 0.5 to k + 0.5; the clamp keeps the last sample on the last
        // curve.
        int k = std::clamp(static_cast<int>(std::floor(t + 0.5f)), 0, n - 1);
        Sample x;
        x.t = t;
        Vec3 d;
        _curves[k].Evaluate(x.position, d, t);
        x.forward = platform::Normalize(d);
        // Right is level because it is taken from world up, while up leans with the slope. A road
        // along +z has +x to its right. The forward direction must not be vertical, or the cross
        // product vanishes.
        x.right = platform::Normalize(platform::Cross({0, 1, 0}, x.forward));
        x.up = platform::Cross(x.forward, x.right);
        x.width = WidthAt(_points, t);
        if (i > 0) s += platform::Length(x.position - last);
        last = x.position;
        x.s = s;
        x.gap = false;
        // The bounds are exclusive, so the edge samples on both sides still count as road. Poles
        // set isEnd as well, so their stretch is marked as a gap here.
        for (auto [a, b] : gaps)
            if (t > static_cast<float>(a) && t < static_cast<float>(b)) x.gap = true;
        _samples.push_back(x);
    }
    for (auto [a, b] : _sectionPoints)
        _sectionRange.push_back({static_cast<size_t>(a * per), static_cast<size_t>(b * per)});
}

// Looks up the road at a distance by binary search. Position and width are interpolated, while the
// frame and the gap flag come from the nearer sample. Distances off either end give the first or
// last sample unchanged.
Sample Builder::At(float s) const {
    auto it = std::lower_bound(_samples.begin(), _samples.end(), s,
                               [](const Sample& a, float v) { return a.s < v; });
    if (it == _samples.begin()) return _samples.front();
    if (it == _samples.end()) return _samples.back();
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    float f = b.s > a.s ? (s - a.s) / (b.s - a.s) : 0;
    Sample r = f < 0.5f ? a : b;
    r.position = a.position + (b.position - a.position) * f;
    r.width = a.width + (b.width - a.width) * f;
    r.s = s;
    return r;
}

// A node that places a prefab. The rotation is left out when w is 1, the identity, which keeps the
// file short.
Json Instance(const std::string& prefab, const std::string& name, Vec3 position,
              platform::Quat rotation = {}) {
    Json j{{"prefab", prefab}, {"name", name}};
    j["transform"] = Place(position);
    if (rotation.w != 1) j["transform"]["rotation"] = Rot(rotation);
    return j;
}

// Puts a ball on the road and records it for the reachability check. x is an offset from the
// centre line and is pulled in if the ball, grown by the gauge, would stick out at the side. A
// ball over a gap, or one too big for the road, is an error and is not recorded.
void Builder::AddBall(float s, float x, int log, int section) {
    Sample f = At(s);
    float r = ContentSizes::BallRadius(log);
    // Room for the ball the power gauge may make of it.
    float half = Half(f.width) - ContentSizes::RaisedRadius(log) - 0.1f;
    if (std::fabs(x) > half) x = x < 0 ? -half : half;
    if (f.gap || half < 0) {
        Error(Where(section) + "a ball of " + std::to_string(ContentSizes::NumberOf(log)) +
              " at distance " + std::to_string(static_cast<int>(s)) + " would not lie on the road");
        return;
    }
    // The height uses the unraised radius with a little clearance, measured along the road's own
    // up direction, so balls on slopes clear the surface too.
    Vec3 p = f.position + f.right * x + f.up * (r + 0.05f);
    // The running number makes the name unique; Emit refers to the balls by these names.
    Json ball = Instance(ContentAssets::BallPrefab(log), "B" + std::to_string(_balls.size()), p);
    // The ball manager gives every lying ball the look of its number: its own mesh hides.
    ball["overrides"] = {{"", {{"components", {{"MeshRenderer", {{"enabled", false}}}}}}}};
    _balls.push_back(ball);
    _items.push_back({s, Item::BallItem, log, section});
}

// Lays out the section's pattern between s0 and s1 and moves the expected number on by what the
// pattern offers. The draws decide lanes and decoy numbers.
void Builder::PlaceBalls(const Section& sec, float s0, float s1) {
    // A wall stands 5 before the end, so its section gives up 10 more units. 20 units of road with
    // a wall leave the range 6 to 4 and are refused; more than 22 are needed, or more than 12
    // without a wall.
    float a = s0 + kItemMargin, b = s1 - kItemMargin - (sec.hasWall ? 10.0f : 0.0f);
    if (b <= a) {
        Error(Where(sec.index) + "too short for its balls");
        return;
    }
    float w = At((a + b) * 0.5f).width;
    // Side lanes sit at 55% of the usable half width: about 3.28 from the centre on a road 13
    // wide. laneX picks the left, middle or right one.
    float lane = Half(w) * 0.55f;
    auto laneX = [&] { return static_cast<float>(_rng.Index(3) - 1) * lane; };
    // Balls that go up by one, so the player can merge with them in turn: from an expected 1,
    // three balls are 2, 4 and 8, and the expected number becomes 4, or 16.
    if (sec.balls == "ladder") {
        int k = sec.ballCount ? sec.ballCount : 3;
        float x = laneX();
        for (int i = 0; i < k; ++i) {
            float s = k == 1 ? (a + b) * 0.5f : a + (b - a) * static_cast<float>(i) / (k - 1);
            if (i > 0 && _rng.Unit() < 0.35) x = laneX();
            AddBall(s, x, std::min(_expected, ContentSizes::kMaxLog), sec.index);
            _expected = std::min(_expected + 1, ContentSizes::kMaxLog);
        }
    } else if (sec.balls == "pairs") {
        // Two balls side by side, one of which fits the expected number. The other is one or two
        // higher, or sometimes one lower once there is a lower number. Each pair is worth one
        // merge.
        int k = sec.ballCount ? sec.ballCount : 2;
        for (int i = 0; i < k; ++i) {
            float s = k == 1 ? (a + b) * 0.5f : a + (b - a) * static_cast<float>(i) / (k - 1);
            bool left = _rng.Unit() < 0.5;
            int other = _expected + 1 + _rng.Index(2);
            if (_expected > 1 && _rng.Unit() < 0.4) other = _expected - 1;
            other = std::min(other, ContentSizes::kMaxLog);
            AddBall(s, left ? -lane : lane, _expected, sec.index);
            AddBall(s, left ? lane : -lane, other, sec.index);
            _expected = std::min(_expected + 1, ContentSizes::kMaxLog);
        }
    } else if (sec.balls == "row") {
        // A single ball of the row fits, at a random place, and the others are higher. At least
        // two balls are used, which also keeps the division by k - 1 below from being by zero.
        int k = std::max(2, sec.ballCount ? sec.ballCount : 3);
        float s = (a + b) * 0.5f;
        int good = _rng.Index(k);
        // The lowest number grows most with the power gauge; the others are higher.
        float r = ContentSizes::RaisedRadius(_expected);
        float span = std::min(Half(w) * 0.7f, Half(w) - r - 0.1f);
        // Tested before a ball is added, so a row that does not fit leaves none behind. With three
        // balls on a road 13 wide the span is at most 4.17 to either side, which puts them 4.17
        // apart.
        if (2 * span / static_cast<float>(k - 1) < 2 * r + 0.2f) {
            Error(Where(sec.index) + "a row of " + std::to_string(k) +
                  " balls does not fit across the road once the power gauge grows them");
            return;
        }
        for (int i = 0; i < k; ++i) {
            float x = -span + 2 * span * static_cast<float>(i) / (k - 1);
            int log = i == good ? _expected
                                : std::min(_expected + 1 + _rng.Index(2), ContentSizes::kMaxLog);
            AddBall(s, x, log, sec.index);
        }
        _expected = std::min(_expected + 1, ContentSizes::kMaxLog);
    } else if (sec.balls == "cluster") {
        // Equal balls in rows of two: i / 2 picks the row and i % 2 the side, so five balls fill
        // two rows and start a third. The expected number goes up by just one, because after the
        // first merge the player no longer matches the rest.
        int k = sec.ballCount ? sec.ballCount : 4;
        float s = (a + b) * 0.5f, x = laneX() * 0.6f;
        // Apart even when the power gauge has grown them, or they merge where they lie.
        float d = 2 * ContentSizes::RaisedRadius(_expected) + 0.3f;
        for (int i = 0; i < k; ++i)
            AddBall(s + d * static_cast<float>(i / 2), x + (i % 2 ? d : -d) * 0.5f, _expected,
                    sec.index);
        _expected = std::min(_expected + 1, ContentSizes::kMaxLog);
    }
}

// Picks the wall's number and places it across the road. Merges are tested first, with 0 as a
// valid request, then a fixed number, then the margin. A fixed number is the one shown, so the
// raise is taken off here and added back below: 64 at a raise of 3 is stored as log 3 and shown as
// 64. With merges, K = 3 gives log 4, shown as 128 at that raise.
void Builder::PlaceWall(const Section& sec, float s) {
    // A wall that asks for K merges breaks for the start number doubled K times.
    int log = sec.wallMerges >= 0 ? 1 + sec.wallMerges
              : sec.wallNumber    ? sec.wallNumber - _raise
                                  : std::max(1, _expected - sec.wallMargin);
    Sample f = At(s);
    if (f.gap) {
        Error(Where(sec.index) + "a wall over a gap");
        return;
    }
    platform::Quat rot = platform::LookRotation(f.forward, f.up);
    const int shown = log + _raise;
    // The text the game gives numbers: past 8192 with a rank letter (16A, ...).
    std::string text = std::to_string(ContentSizes::NumberOf(std::min(shown, 13)));
    // The letter advances every ten numbers, 14 to 23 taking A and 24 starting B, while the text
    // before it repeats with the same period.
    if (shown >= 14)
        text = std::string(tumblix::GameRuleUtilities::NumberString((shown - 4) % 10)) +
               static_cast<char>('A' + (shown - 4) / 10 - 1);
    Json j = Instance("Prefabs/Wall", "W" + std::to_string(_walls.size()), f.position, rot);
    // The prefab's body is scaled relative to a road 13 wide, so 19.5 gives 1.5. The text is not
    // scaled with it, and the trigger gets the road's full width directly.
    float sx = f.width / 13.0f;
    j["overrides"] = {
        {"", {{"components", {{"RoadPartNumberWall", {{"_logNumber", shown}}}}}}},
        {"Text", {{"components", {{"TextMesh", {{"text", text}}}}}}},
        {"Body", {{"transform", {{"scale", Vec(sx, 1, 1)}}}}},
        {"Trigger", {{"components", {{"BoxCollider", {{"size", Vec(f.width, 8, 1)}}}}}}}};
    _walls.push_back(j);
    // Stored without the raise, as the balls are, so the two can be compared.
    _items.push_back({s, Item::WallItem, log, sec.index});
}

// Places rows of spikes across the road, leaving a free lane at a random position. The end margin
// is larger with a wall, so the rows stay clear of it.
void Builder::PlaceTraps(const Section& sec, float s0, float s1) {
    float a = s0 + kItemMargin + 4, b = s1 - kItemMargin - (sec.hasWall ? 12.0f : 0.0f);
    for (int row = 0; row < sec.traps; ++row) {
        // A lone row sits past the middle: rows and clusters of balls lie at the middle, and
        // a trap row across them can wall off the one ball the player needs.
        float s = sec.traps == 1 ? a + (b - a) * 0.75f
                                 : a + (b - a) * static_cast<float>(row) / (sec.traps - 1);
        Sample f = At(s);
        float half = Half(f.width);
        // The lane left free fits the largest ball the player can have here.
        float lane = 2 * ContentSizes::BallRadius(ContentSizes::kMaxLog) + 1.6f;
        // The range keeps the whole lane between the sides, not just its middle.
        float centre = static_cast<float>(_rng.Range(-half + lane * 0.5f, half - lane * 0.5f));
        std::vector<std::pair<float, float>> blocked;
        const float size = 1.8f, step = 2.0f;
        // Slots 1.8 wide start at the left side every 2 units; a road 13 wide has six, from x =
        // -5.06 to 4.94.
        for (float x = -half + size * 0.5f; x + size * 0.5f <= half + 0.01f; x += step) {
            // Skips a slot as soon as its box would reach into the lane, hence half of both
            // widths.
            if (std::fabs(x - centre) < lane * 0.5f + size * 0.5f) continue;
            if (_rng.Unit() < 0.3) continue;  // not every slot, so rows differ
            Vec3 p = f.position + f.right * x;
            _traps.push_back(Instance("Prefabs/Traps/Spikes", "T" + std::to_string(_traps.size()),
                                      p, platform::LookRotation(f.forward, f.up)));
            blocked.push_back({x - size * 0.5f, x + size * 0.5f});
        }
        _trapRows.push_back({s, blocked});
        // Passable: the widest free stretch across the row must take the ball.
        std::sort(blocked.begin(), blocked.end());
        // Sweeps from left to right, so the stretches must be sorted. from is the right edge of
        // what is blocked so far. With spikes over -5.96 to -4.16 and 4.04 to 5.84, the widest
        // opening is 8.2.
        float widest = 0, from = -half;
        for (auto [l, r] : blocked) {
            widest = std::max(widest, l - from);
            from = std::max(from, r);
        }
        widest = std::max(widest, half - from);
        if (widest < 2 * ContentSizes::BallRadius(ContentSizes::kMaxLog) + 0.8f)
            Error(Where(sec.index) + "trap row at distance " + std::to_string(static_cast<int>(s)) +
                  " leaves no lane wide enough to pass");
    }
}

// Puts the bars at the middles of equal parts of the free stretch: two bars lie at a quarter and
// at three quarters of it.
void Builder::PlaceBars(const Section& sec, float s0, float s1) {
    float a = s0 + kItemMargin + 2, b = s1 - kItemMargin;
    for (int i = 0; i < sec.bars; ++i) {
        float s = a + (b - a) * (static_cast<float>(i) + 0.5f) / sec.bars;
        Sample f = At(s);
        Json j = Instance("Prefabs/Bar", "Bar" + std::to_string(_bars.size()), f.position,
                          platform::LookRotation(f.forward, f.up));
        // Stretches the bar from side to side: 11.92 on a road 13 wide.
        j["transform"]["scale"] = Vec(2 * Half(f.width), 1, 1);
        _bars.push_back(j);
    }
}

// Bridges the stretch between two road pieces with a box. endPoint is the section's first control
// point, where the road before it stops.
void Builder::PlacePole(const Section& sec, int endPoint) {
    // Taken from the curves and not from the control points, because the spline passes near its
    // points, not through them, and the pole must meet the road itself.
    Vec3 a = _curves[endPoint].Evaluate(static_cast<float>(endPoint));
    Vec3 b = _curves[endPoint + 1].Evaluate(static_cast<float>(endPoint + 1));
    Vec3 dir = platform::Normalize(b - a);
    Vec3 right = platform::Normalize(platform::Cross({0, 1, 0}, dir));
    float w = _points[endPoint].width;
    // The pole is 3.4 wide, so an offset of 1.8 from the side leaves 0.1 beyond its edge. On a
    // road 13 wide its centre is 4.16 from the middle.
    float x = sec.pole == Pole::Left    ? -(Half(w) - 1.8f)
              : sec.pole == Pole::Right ? Half(w) - 1.8f
                                        : 0;
    // The box is 2 high, so lowering its centre by 1 brings its top level with the road. The extra
    // unit of length makes it reach half a unit into the road at both ends.
    Vec3 mid = (a + b) * 0.5f + right * x + Vec3{0, -1, 0};
    Json j = Node("Pole" + std::to_string(_poles.size()));
    j["transform"] = {{"position", Vec(mid)},
                      {"rotation", Rot(platform::LookRotation(dir))},
                      {"scale", Vec(3.4f, 2, platform::Length(b - a) + 1.0f)}};
    j["components"] =
        Json::array({Json{{"type", "MeshFilter"}, {"mesh", "Builtin/Cube"}},
                     // Rolled on like the road, so it wears the road's colour.
                     Json{{"type", "MeshRenderer"}, {"material", "Materials/Road/Floor"}},
                     Json{{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}}});
    _poles.push_back(j);
}

// Goes through the sections in road order, because the expected number carries over. Within a
// section the balls come before the wall, so a margin counts the merges this section offers.
void Builder::PlaceContent() {
    for (size_t i = 0; i < _sections.size(); ++i) {
        const Section& sec = _sections[i];
        float s0 = SectionStart(static_cast<int>(i)), s1 = SectionEnd(static_cast<int>(i));
        if (sec.pole != Pole::None) PlacePole(sec, _sectionPoints[i].first);
        if (!sec.balls.empty()) PlaceBalls(sec, s0, s1);
        if (sec.traps) PlaceTraps(sec, s0, s1);
        if (sec.bars) PlaceBars(sec, s0, s1);
        if (sec.hasWall) PlaceWall(sec, s1 - 5);
    }
}

// Which numbers the player can hold at each wall, taking or skipping each ball in road order.
void Builder::CheckReachability() {
    // Balls were recorded in the order they were placed, which within a cluster or pair need not
    // be strictly by distance. The stable sort keeps balls at the same distance in placing order.
    std::vector<Item> items = _items;
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.s < b.s; });
    // The set holds the numbers the player may have. A matching ball adds the next number and
    // keeps the old one, since the ball can be skipped. Balls 1, 2, 3 turn {1} into {1, 2, 3, 4}.
    std::set<int> reach{1};
    for (const Item& it : items) {
        if (it.kind == Item::BallItem) {
            if (reach.count(it.log)) reach.insert(it.log + 1);
        } else {
            int best = *reach.rbegin();
            _result.stats.wallLogNumbers.push_back(it.log + _raise);
            if (best < it.log) {
                Error(Where(it.section) + "the wall of " +
                      std::to_string(ContentSizes::NumberOf(it.log + _raise)) +
                      " cannot be beaten: the balls before it reach at most " +
                      std::to_string(ContentSizes::NumberOf(best + _raise)));
                // Past a wall that cannot be beaten there is no number to go on with, so later
                // walls are not judged and the best number is not set.
                return;
            }
            // Only players who passed the wall go on: a wall of 3 cuts {1, 2, 3, 4} to {3, 4}. The
            // best number has just been shown to pass, so the set cannot become empty.
            for (auto r = reach.begin(); r != reach.end();)
                r = *r < it.log ? reach.erase(r) : std::next(r);
        }
    }
    _result.stats.bestLogNumber = *reach.rbegin() + _raise;
}

// Takes the spans from the road generator itself, so the count follows the way it cuts the road
// into pieces.
int Builder::FloorVertices() const {
    // Eight vertices a ring, and eight more for the two caps of each piece.
    std::vector<bool> isEnd;
    for (const Point& p : _points) isEnd.push_back(p.isEnd);
    int vertices = 0;
    for (const auto& span : vantu::RoadGenerator::RingSpans(isEnd, kDivision))
        vertices += (span.end - span.begin) * 8 + (span.closesPiece ? 8 : 0);
    return vertices;
}

// Checks the finished road against the mesh limit, the sea and the goal. Errors here do not stop
// the placing of content, so its errors are reported as well.
void Builder::CheckRoad() {
    if (_points.size() < 2) Error("the road needs at least two control points");
    _result.stats.floorVertices = FloorVertices();
    if (_result.stats.floorVertices > LevelGenerator::kMaxVertices)
        Error("the road needs " + std::to_string(_result.stats.floorVertices) +
              " vertices; a 16-bit mesh holds " + std::to_string(LevelGenerator::kMaxVertices) +
              ": shorten the level");
    // Stretches over gaps and poles have no road to sink and are passed over. One message is
    // enough, so the loop ends at the first low sample.
    for (const Sample& s : _samples)
        if (!s.gap && s.position.y < kMinHeight) {
            Error("the road sinks to height " + std::to_string(s.position.y) + " at distance " +
                  std::to_string(static_cast<int>(s.s)) + "; keep it above " +
                  std::to_string(kMinHeight) + " (climb less or drop less)");
            break;
        }
    // The goal stage needs the last stretch straight along +z at x = 0.
    for (auto it = _samples.rbegin(); it != _samples.rend() && _samples.back().s - it->s < 24; ++it)
        if (std::fabs(it->forward.x) > 1e-3f || std::fabs(it->position.x) > 1e-2f) {
            Error("the road does not end straight along +z at x = 0, so the goal cannot sit there");
            break;
        }
}

// Writes the level as a tree of nodes. Strings starting with @ refer to nodes by their path, so
// the names used here and in the placing methods must stay in step with them.
Json Builder::Emit() {
    Json level = Node(_name);
    Json manager = Comp("LevelManager");
    manager["roadGenerator"] = "@Road#RoadGenerator";
    // Raises the lying balls with the power gauge, so they stay worth taking.
    Json balls = Comp("BallManager");
    balls["_asset"] = ContentAssets::kStageSquare;
    Json list = Json::array();
    // The path joins the \"Balls\" group made below with the name AddBall gave the ball.
    for (const Json& b : _balls)
        list.push_back("@Balls/" + b["name"].get<std::string>() + "#Numbes");
    balls["balls"] = list;
    level["components"] = Json::array({manager, balls});
    Json road = Node("Road");
    Json gen = Comp("RoadGenerator");
    gen["pointsRoot"] = "@Road/Points";
    gen["division"] = kDivision;
    gen["floorMaterial"] = "Materials/Road/Floor";
    gen["sideMaterial"] = "Materials/Road/Side";
    gen["physicMaterial"] = {
        {"name", "Road"}, {"dynamicFriction", 0.3}, {"staticFriction", 0.3}, {"bounciness", 0}};
    road["components"] = Json::array({gen});
    Json points = Node("Points");
    Json kids = Json::array();
    for (size_t k = 0; k < _points.size(); ++k) {
        Json p = Node("P" + std::to_string(k));
        p["transform"] = Place(_points[k].position);
        Json rp = Comp("RoadPoint");
        rp["width"] = Round(_points[k].width);
        if (_points[k].isEnd) rp["isEnd"] = true;
        p["components"] = Json::array({rp});
        kids.push_back(p);
    }
    points["children"] = kids;
    road["children"] = Json::array({points});

    // The player starts 6 units along the road, raised by its radius and a little more so it does
    // not begin inside the surface.
    Sample start = At(6);
    Json player = Instance("Prefabs/Player", "Player",
                           start.position + start.up * (ContentSizes::BallRadius(1) + 0.1f));
    player["overrides"] = {
        {"",
         {{"components",
           {{"PlayerObj", {{"_speed", _speed}, {"forceSensitivity", _forceSensitivity}}}}}}}};

    // The goal's origin lies half a goal unit, 1.3, past the last point. That point is at x = 0
    // after the shift in BuildPoints.
    const Point& end = _points.back();
    Json goal =
        Instance("Prefabs/Goal", "Goal", end.position + Vec3{0, 0, ContentSizes::kGoalUnit * 0.5f});

    // Finds the road's extent in x and z for the sea trap; height plays no part.
    Vec3 lo = _samples[0].position, hi = lo;
    for (const Sample& s : _samples) {
        lo = {std::min(lo.x, s.position.x), 0, std::min(lo.z, s.position.z)};
        hi = {std::max(hi.x, s.position.x), 0, std::max(hi.z, s.position.z)};
    }
    // The goal stage reaches beyond the road's end, so the volume is extended by 2.6 * 15 = 39
    // units to lie under it too.
    float stageEnd = end.position.z + ContentSizes::kGoalUnit * (ContentSizes::kMaxLog + 3);
    hi.z = std::max(hi.z, stageEnd);
    const float margin = 80;
    // The margin is added on both sides: a road from x = -20 to 20 gets a volume 200 wide. It is
    // 40 high and centred 20 below the trap's top, so the top face lies exactly at that height.
    Vec3 size{hi.x - lo.x + 2 * margin, 40, hi.z - lo.z + 2 * margin};
    Json sea = Instance("Prefabs/Traps/TrapVolume", "SeaTrap",
                        {(lo.x + hi.x) * 0.5f, kSeaTrapTop - 20, (lo.z + hi.z) * 0.5f});
    sea["overrides"] = {{"", {{"components", {{"BoxCollider", {{"size", Vec(size)}}}}}}}};

    auto group = [](const std::string& name, Json children) {
        Json g = Node(name);
        g["children"] = std::move(children);
        return g;
    };
    level["children"] = Json::array({road, player, group("Balls", _balls), group("Walls", _walls),
                                     group("Traps", _traps), group("Bars", _bars),
                                     group("Poles", _poles), goal, sea});
    return level;
}

// Runs the steps in the order they depend on each other: points, samples, then content. The
// statistics are filled in even when a later check failed, but the prefab only when there are no
// errors. Moving the result out leaves the builder unfit for a second run.
LevelResult Builder::Run() {
    if (!ParseRecipe()) return std::move(_result);
    BuildPoints();
    BuildSamples();
    CheckRoad();
    PlaceContent();
    CheckReachability();
    LevelStats& st = _result.stats;
    st.points = static_cast<int>(_points.size());
    st.balls = static_cast<int>(_balls.size());
    st.walls = static_cast<int>(_walls.size());
    st.traps = static_cast<int>(_traps.size());
    st.bars = static_cast<int>(_bars.size());
    st.poles = static_cast<int>(_poles.size());
    for (const Section& s : _sections) st.gaps += s.gap ? 1 : 0;
    st.roadLength = _samples.back().s;
    _result.ok = _result.errors.empty();
    if (_result.ok) _result.prefab = Emit();
    return std::move(_result);
}

}  // namespace

// A seed of 0 or more from the caller wins; a negative one means use the recipe's whole-number
// \"seed\", or 1 if it has none. The recipe may not even be an object at this point, so that is
// tested before looking inside.
LevelResult LevelGenerator::Generate(const Json& recipe, long long seedOverride) {
    long long seed = seedOverride;
    if (seed < 0)
        seed = recipe.is_object() && recipe.contains("seed") && recipe["seed"].is_number_integer()
                   ? recipe["seed"].get<long long>()
                   : 1;
    Builder b(recipe, seed);
    return b.Run();
}

}  // namespace levelgen
