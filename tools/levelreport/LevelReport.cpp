/*
 * Turns the event times in a game's JSON summary into counts per level and skill, and those counts
 * into a markdown table and an SVG chart. AddRun is called once per finished run and adds to one
 * SkillTally; ReadContent fills the prefab columns of a LevelTally independently of the runs.
 * Markdown and Svg only read the tallies, so they belong after the last AddRun. Both first collect
 * the distinct skills found in the levels, so a level may lack a skill or have no runs for it.
 */
#include "levelreport/LevelReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace levelreport {

namespace {

// The times of the entries of `key` that belong to the level; a missing list is empty
// when `optional`.
bool TimeList(const nlohmann::json& summary, const char* key, int index, bool optional,
              std::vector<double>& out, std::string* error) {
    // Times are appended to what `out` already holds, which lets AddRun gather two lists into one
    // vector. After a false result `out` may hold the entries read before the bad one.
    const auto it = summary.find(key);
    if (it == summary.end() && optional) return true;
    if (it == summary.end() || !it->is_array()) {
        if (error) *error = std::string("the summary has no \"") + key + "\" list";
        return false;
    }
    for (const auto& e : *it) {
        // This test comes before the index filter, so a malformed entry of another level also
        // rejects the summary.
        if (!e.is_object() || !e.contains("time") || !e["time"].is_number()) {
            if (error) *error = std::string("an entry of \"") + key + "\" has no time";
            return false;
        }
        // Only an entry with a different integer index is skipped; one without an index counts as
        // belonging to the level.
        if (e.contains("index") && e["index"].is_number_integer() && e["index"].get<int>() != index)
            continue;
        out.push_back(e["time"].get<double>());
    }
    return true;
}

// Formats with a fixed number of decimals: Fixed(12.345, 1) gives "12.3". Text beyond 31
// characters would be cut, not written past the buffer.
std::string Fixed(double v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Makes text fit for a markdown table cell, where a bare | would start a new column, and for the
// content of an SVG element. Quotes stay as they are, so the result is not meant for attribute
// values.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool LevelReport::AddRun(SkillTally& tally, const nlohmann::json& summary, int levelIndex,
                         std::string* error) {
    // A null value from a game that could not be started and a discarded one from unreadable
    // output both end here, since neither is an object.
    if (!summary.is_object()) {
        if (error) *error = "the game printed no JSON summary";
        return false;
    }
    // The lists are read into locals first, so a rejected summary leaves the tally untouched.
    std::vector<double> started, cleared, failed;
    if (!TimeList(summary, "levelsStarted", levelIndex, false, started, error) ||
        !TimeList(summary, "levelsCleared", levelIndex, false, cleared, error) ||
        !TimeList(summary, "levelsFailed", levelIndex, false, failed, error) ||
        // A run the autoplayer gave up on and restarted was an attempt too.
        !TimeList(summary, "levelsRetried", levelIndex, true, failed, error))
        return false;
    ++tally.runs;
    // A run without a clear still counts in `runs`, which lowers the rates but adds nothing to the
    // times.
    if (cleared.empty()) return true;
    // The clearing attempt runs from the latest start or failure up to the first listed clear.
    // With a start at 0, failures at 20 and 45 and a clear at 70, `before` is 2 and the attempt
    // took 70 - 45 = 25 s, which counts as within three tries but not as a first clear.
    const double end = cleared.front();
    int before = 0;
    double begin = 0;
    for (double s : started)
        if (s <= end) begin = std::max(begin, s);
    // Failures after the clear belong to later play and must neither count as attempts nor move
    // `begin` past `end`.
    for (double f : failed)
        if (f <= end) {
            ++before;
            begin = std::max(begin, f);
        }
    ++tally.clears;
    if (before == 0) ++tally.firstClears;
    if (before <= 2) ++tally.withinThree;
    tally.clearSeconds += end - begin;
    return true;
}

// Divides the summed time by the summed clears, so each clear weighs the same whatever its skill:
// 2 clears in 40 s and 1 clear in 50 s give 90 / 3 = 30 s, not the mean of 20 and 50. Without a
// clear the result is 0.
double LevelTally::MeanSeconds() const {
    double sum = 0;
    int n = 0;
    for (const SkillTally& s : skills) {
        sum += s.clearSeconds;
        n += s.clears;
    }
    return n ? sum / n : 0;
}

namespace {

// Finds the first direct child with that name; deeper nodes are not searched. The pointer leads
// into `node` and is valid only as long as that JSON lives unchanged.
const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    const auto it = node.find("children");
    if (it == node.end() || !it->is_array()) return nullptr;
    for (const auto& c : *it)
        if (c.is_object() && c.value("name", "") == name) return &c;
    return nullptr;
}

// Accepts null so that it can wrap Child directly: a prefab without a "Walls" node simply has 0
// walls.
int ChildCount(const nlohmann::json* node) {
    if (!node) return 0;
    const auto it = node->find("children");
    return it != node->end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

}  // namespace

bool LevelReport::ReadContent(LevelTally& tally, const nlohmann::json& prefab, std::string* error) {
    // The tally is written only after the road was found, so on false it keeps hasContent false
    // and the table shows dashes.
    const nlohmann::json* road = prefab.is_object() ? Child(prefab, "Road") : nullptr;
    const nlohmann::json* points = road ? Child(*road, "Points") : nullptr;
    if (!points || ChildCount(points) < 2) {
        if (error) *error = "the level has no road points";
        return false;
    }
    int ends = 0;
    // A start value above real widths; if it is still there after the loop, no point gave a width
    // and 0 is stored instead.
    double narrowest = 1e9;
    // Indexing a const JSON object needs the key to exist; the ChildCount test above has made sure
    // that "children" is there.
    for (const auto& p : (*points)["children"]) {
        for (const auto& c : p.value("components", nlohmann::json::array())) {
            if (!c.is_object() || c.value("type", "") != "RoadPoint") continue;
            if (c.value("isEnd", false)) ++ends;
            if (c.contains("width") && c["width"].is_number())
                narrowest = std::min(narrowest, c["width"].get<double>());
        }
    }
    tally.walls = ChildCount(Child(prefab, "Walls"));
    tally.spikes = ChildCount(Child(prefab, "Traps"));
    tally.poles = ChildCount(Child(prefab, "Poles"));
    // Every break in the road is a gap to jump or a pole to cross.
    tally.gaps = std::max(0, ends - tally.poles);
    tally.narrowest = narrowest < 1e9 ? narrowest : 0;
    tally.hasContent = true;
    return true;
}

std::string LevelReport::Markdown(const std::vector<LevelTally>& levels, const std::string& title) {
    // The columns follow the order in which skills first appear. The values are copies from the
    // tallies, so comparing doubles with == is exact here and below.
    std::vector<double> skills;
    for (const LevelTally& l : levels)
        for (const SkillTally& s : l.skills)
            if (std::find(skills.begin(), skills.end(), s.skill) == skills.end())
                skills.push_back(s.skill);
    std::ostringstream md;
    md << "# " << Escape(title) << "\n\n"
       << "| # | Level | Gauge | Walls | Spikes | Gaps | Poles | Narrowest |";
    for (double k : skills) md << " Skill " << Fixed(k, 1) << ": first try | ≤ 3 tries | time (s) |";
    md << "\n|---:|---|---:|---:|---:|---:|---:|---:|";
    // Each skill adds three columns. The header, this alignment row and every body row must agree
    // on that number, or the table falls apart.
    for (size_t k = 0; k < skills.size(); ++k) md << "---:|---:|---:|";
    md << "\n";
    // Shows "-" for something unknown, so that a level whose prefab was not read differs from one
    // with 0 walls.
    auto count = [](bool known, double v, int digits) {
        return known ? Fixed(v, digits) : std::string("-");
    };
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelTally& l = levels[i];
        bool c = l.hasContent;
        md << "| " << i + 1 << " | " << Escape(l.name) << " | " << count(l.gauge >= 0, l.gauge, 0)
           << " | " << count(c, l.walls, 0) << " | " << count(c, l.spikes, 0) << " | "
           << count(c, l.gaps, 0) << " | " << count(c, l.poles, 0) << " | "
           << count(c, l.narrowest, 1) << " |";
        for (double k : skills) {
            const SkillTally* s = nullptr;
            for (const SkillTally& t : l.skills)
                if (t.skill == k) s = &t;
            // Leaves before the division by `runs` below, and still fills the three cells to keep
            // the row complete.
            if (!s || !s->runs) {
                md << " - | - | - |";
                continue;
            }
            md << " " << Fixed(100 * s->FirstRate(), 0) << "% | "
               << Fixed(100.0 * s->withinThree / s->runs, 0) << "% | "
               << (s->clears ? Fixed(s->MeanSeconds(), 1) : std::string("-")) << " |";
        }
        md << "\n";
    }
    md << "\nGauge: the power gauge row each run starts with, that of a player who cleared the "
          "levels before (`--start-level`). Walls, spikes, gaps, poles and the narrowest road "
          "width come from the level's prefab. Per skill of the autoplayer's player model "
          "(`--skill`): the share of runs cleared at the first attempt and within three, and "
          "the mean time of the clearing attempt, from its start to the goal.\n";
    return md.str();
}

std::string LevelReport::Svg(const std::vector<LevelTally>& levels, const std::string& title) {
    const double left = 60, right = 60, top = 50, bottom = 80, plotH = 300;
    // At least one step wide, so an empty list still gives a valid chart. 20 levels give a plot of
    // 560 and a picture of 60 + 560 + 60 = 680.
    const double step = 28, plotW = std::max<double>(1, levels.size()) * step;
    const double width = left + plotW + right, height = top + plotH + bottom;
    double maxTime = 60;
    for (const LevelTally& l : levels) maxTime = std::max(maxTime, l.MeanSeconds());
    // Rounds the time axis up to a multiple of 30 s: 60 stays 60, since 89.999 / 30 is cut to 2,
    // while 61 becomes 90. The start value of 60 also keeps the bar heights from dividing by zero.
    maxTime = 30 * static_cast<int>((maxTime + 29.999) / 30);
    // SVG's y grows downwards, so a share of 0 lies at 350, the foot of the plot, and 1 at 50, its
    // top.
    auto y = [&](double frac) { return top + plotH * (1 - frac); };
    std::vector<double> skills;
    for (const LevelTally& l : levels)
        for (const SkillTally& s : l.skills)
            if (std::find(skills.begin(), skills.end(), s.skill) == skills.end())
                skills.push_back(s.skill);
    // Sorted, unlike the table's columns, so colours and legend run from the lowest skill to the
    // highest.
    std::sort(skills.begin(), skills.end());
    static const char* kColours[] = {"#d33", "#e90", "#26c", "#192", "#939"};

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width, 0) << "\" height=\""
        << Fixed(height, 0) << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << Fixed(width / 2, 0) << "\" y=\"24\" text-anchor=\"middle\" "
        << "font-size=\"15\">" << Escape(title) << "</text>\n";
    // Five grid lines serve both axes: the same height reads as a percentage on the left and as a
    // share of maxTime on the right, for example 50% and 60 s when maxTime is 120.
    for (int k = 0; k <= 4; ++k) {
        double f = k / 4.0;
        svg << "<line x1=\"" << left << "\" x2=\"" << left + plotW << "\" y1=\"" << Fixed(y(f), 1)
            << "\" y2=\"" << Fixed(y(f), 1) << "\" stroke=\"#ddd\"/>\n"
            << "<text x=\"" << left - 6 << "\" y=\"" << Fixed(y(f) + 4, 1)
            << "\" text-anchor=\"end\">" << 25 * k << "%</text>\n"
            << "<text x=\"" << left + plotW + 6 << "\" y=\"" << Fixed(y(f) + 4, 1)
            << "\" fill=\"#888\">" << Fixed(maxTime * f, 0) << " s</text>\n";
    }
    // Mean time of a clear: grey bars behind the curves.
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelTally& l = levels[i];
        double x = left + step * static_cast<double>(i);
        // A level without a clear has a mean of 0 and so a bar of no height; its number is still
        // written below.
        double h = plotH * l.MeanSeconds() / maxTime;
        svg << "<rect class=\"time\" x=\"" << Fixed(x + 6, 1) << "\" y=\"" << Fixed(y(0) - h, 1)
            << "\" width=\"" << step - 12 << "\" height=\"" << Fixed(h, 1)
            << "\" fill=\"#bbb\" fill-opacity=\"0.5\"><title>" << Escape(l.name) << ": "
            << Fixed(l.MeanSeconds(), 1) << " s</title></rect>\n"
            << "<text x=\"" << Fixed(x + step / 2, 1) << "\" y=\"" << Fixed(y(0) + 14, 1)
            << "\" text-anchor=\"middle\">" << i + 1 << "</text>\n";
    }
    // One curve per skill: the first-attempt clear rate.
    for (size_t k = 0; k < skills.size(); ++k) {
        const char* colour = kColours[k % 5];
        std::string path;
        for (size_t i = 0; i < levels.size(); ++i) {
            for (const SkillTally& s : levels[i].skills) {
                // A level without runs at this skill adds no point, so the line goes straight from
                // its left neighbour to its right one.
                if (s.skill != skills[k] || !s.runs) continue;
                double cx = left + step * static_cast<double>(i) + step / 2, cy = y(s.FirstRate());
                // The first point moves the pen (M) and later ones draw to it (L), so `path` must
                // be built in level order.
                path += (path.empty() ? "M" : " L") + Fixed(cx, 1) + " " + Fixed(cy, 1);
                svg << "<circle class=\"rate\" cx=\"" << Fixed(cx, 1) << "\" cy=\"" << Fixed(cy, 1)
                    << "\" r=\"3\" fill=\"" << colour << "\"><title>" << Escape(levels[i].name)
                    << ", skill " << Fixed(s.skill, 1) << ": " << Fixed(100 * s.FirstRate(), 0)
                    << "% at the first attempt</title></circle>\n";
            }
        }
        if (!path.empty())
            svg << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << colour
                << "\" stroke-width=\"2\"/>\n";
        svg << "<text x=\"" << Fixed(left + 110 * static_cast<double>(k), 0) << "\" y=\""
            << Fixed(height - 40, 0) << "\" fill=\"" << colour << "\">skill " << Fixed(skills[k], 1)
            << "</text>\n";
    }
    svg << "<text x=\"" << left << "\" y=\"" << Fixed(height - 18, 0)
        << "\">lines: first-attempt clear rate per skill (left axis); grey bars: mean time of a "
           "clear (right axis)</text>\n"
        << "</svg>\n";
    return svg.str();
}

}  // namespace levelreport
