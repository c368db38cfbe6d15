#include "levelreport/LevelReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace levelreport {

namespace {

bool TimeList(const nlohmann::json& summary, const char* key, std::vector<double>& out,
              std::string* error) {
    const auto it = summary.find(key);
    if (it == summary.end() || !it->is_array()) {
        if (error) *error = std::string("the summary has no \"") + key + "\" list";
        return false;
    }
    for (const auto& e : *it) {
        if (!e.is_object() || !e.contains("time") || !e["time"].is_number()) {
            if (error) *error = std::string("an entry of \"") + key + "\" has no time";
            return false;
        }
        out.push_back(e["time"].get<double>());
    }
    return true;
}

std::string Fixed(double v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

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

bool LevelReport::AddRun(LevelTally& tally, const nlohmann::json& summary, std::string* error) {
    if (!summary.is_object()) {
        if (error) *error = "the game printed no JSON summary";
        return false;
    }
    std::vector<double> started, cleared, failed;
    if (!TimeList(summary, "levelsStarted", started, error) ||
        !TimeList(summary, "levelsCleared", cleared, error) ||
        !TimeList(summary, "levelsFailed", failed, error))
        return false;
    ++tally.runs;
    // An attempt cut off by the time limit has a start but no end; it counts as not cleared.
    int ended = static_cast<int>(cleared.size() + failed.size());
    tally.attempts += std::max(static_cast<int>(started.size()), std::max(ended, 1));
    if (!cleared.empty()) {
        ++tally.clears;
        double end = cleared.front(), begin = 0;
        for (double s : started)
            if (s <= end) begin = std::max(begin, s);
        tally.clearSeconds += end - begin;
    }
    return true;
}

namespace {

const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    const auto it = node.find("children");
    if (it == node.end() || !it->is_array()) return nullptr;
    for (const auto& c : *it)
        if (c.is_object() && c.value("name", "") == name) return &c;
    return nullptr;
}

int ChildCount(const nlohmann::json* node) {
    if (!node) return 0;
    const auto it = node->find("children");
    return it != node->end() && it->is_array() ? static_cast<int>(it->size()) : 0;
}

}  // namespace

bool LevelReport::ReadContent(LevelTally& tally, const nlohmann::json& prefab, std::string* error) {
    const nlohmann::json* road = prefab.is_object() ? Child(prefab, "Road") : nullptr;
    const nlohmann::json* points = road ? Child(*road, "Points") : nullptr;
    if (!points || ChildCount(points) < 2) {
        if (error) *error = "the level has no road points";
        return false;
    }
    int ends = 0;
    double narrowest = 1e9;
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
    std::ostringstream md;
    md << "# " << Escape(title) << "\n\n"
       << "| # | Level | Gauge | Walls | Spikes | Gaps | Poles | Narrowest | Runs | Cleared | "
          "Attempts | Clear rate | Mean time (s) |\n"
       << "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    auto count = [](bool known, double v, int digits) {
        return known ? Fixed(v, digits) : std::string("-");
    };
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelTally& l = levels[i];
        bool c = l.hasContent;
        md << "| " << i + 1 << " | " << Escape(l.name) << " | " << count(l.gauge >= 0, l.gauge, 0)
           << " | " << count(c, l.walls, 0) << " | " << count(c, l.spikes, 0) << " | "
           << count(c, l.gaps, 0) << " | " << count(c, l.poles, 0) << " | "
           << count(c, l.narrowest, 1) << " | " << l.runs << " | " << l.clears << " | "
           << l.attempts << " | " << Fixed(100 * l.ClearRate(), 0) << "% | "
           << (l.clears ? Fixed(l.MeanSeconds(), 1) : std::string("-")) << " |\n";
    }
    md << "\nGauge: the power gauge each run starts with. Walls, spikes, gaps, poles and the "
          "narrowest road width come from the level's prefab. Clear rate: cleared runs over all "
          "attempts. Mean time: the clearing attempt, from its start to the goal.\n";
    return md.str();
}

std::string LevelReport::Svg(const std::vector<LevelTally>& levels, const std::string& title) {
    const double left = 60, right = 60, top = 50, bottom = 60, plotH = 300;
    const double step = 28, plotW = std::max<double>(1, levels.size()) * step;
    const double width = left + plotW + right, height = top + plotH + bottom;
    double maxTime = 60;
    for (const LevelTally& l : levels) maxTime = std::max(maxTime, l.MeanSeconds());
    maxTime = 30 * static_cast<int>((maxTime + 29.999) / 30);
    auto y = [&](double frac) { return top + plotH * (1 - frac); };

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width, 0) << "\" height=\""
        << Fixed(height, 0) << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << Fixed(width / 2, 0) << "\" y=\"24\" text-anchor=\"middle\" "
        << "font-size=\"15\">" << Escape(title) << "</text>\n";
    for (int k = 0; k <= 4; ++k) {
        double f = k / 4.0;
        svg << "<line x1=\"" << left << "\" x2=\"" << left + plotW << "\" y1=\"" << Fixed(y(f), 1)
            << "\" y2=\"" << Fixed(y(f), 1) << "\" stroke=\"#ddd\"/>\n"
            << "<text x=\"" << left - 6 << "\" y=\"" << Fixed(y(f) + 4, 1)
            << "\" text-anchor=\"end\" fill=\"#2a6\">" << 25 * k << "%</text>\n"
            << "<text x=\"" << left + plotW + 6 << "\" y=\"" << Fixed(y(f) + 4, 1)
            << "\" fill=\"#c52\">" << Fixed(maxTime * f, 0) << " s</text>\n";
    }
    // The 30-60 s band a level aims at.
    svg << "<rect class=\"target\" x=\"" << left << "\" width=\"" << plotW << "\" y=\""
        << Fixed(y(std::min(1.0, 60 / maxTime)), 1) << "\" height=\""
        << Fixed(plotH * (std::min(60.0, maxTime) - 30) / maxTime, 1)
        << "\" fill=\"#c52\" fill-opacity=\"0.07\"/>\n";
    std::string path;
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelTally& l = levels[i];
        double x = left + step * static_cast<double>(i);
        double h = plotH * l.ClearRate();
        svg << "<rect class=\"rate\" x=\"" << Fixed(x + 4, 1) << "\" y=\"" << Fixed(y(0) - h, 1)
            << "\" width=\"" << step - 8 << "\" height=\"" << Fixed(h, 1)
            << "\" fill=\"#2a6\" fill-opacity=\"0.6\"><title>" << Escape(l.name) << ": "
            << Fixed(100 * l.ClearRate(), 0) << "% cleared</title></rect>\n"
            << "<text x=\"" << Fixed(x + step / 2, 1) << "\" y=\"" << Fixed(y(0) + 14, 1)
            << "\" text-anchor=\"middle\">" << i + 1 << "</text>\n";
        if (l.clears) {
            double cy = y(l.MeanSeconds() / maxTime);
            path += (path.empty() ? "M" : " L") + Fixed(x + step / 2, 1) + " " + Fixed(cy, 1);
            svg << "<circle class=\"time\" cx=\"" << Fixed(x + step / 2, 1) << "\" cy=\""
                << Fixed(cy, 1) << "\" r=\"3\" fill=\"#c52\"><title>" << Escape(l.name) << ": "
                << Fixed(l.MeanSeconds(), 1) << " s</title></circle>\n";
        }
    }
    if (!path.empty())
        svg << "<path d=\"" << path << "\" fill=\"none\" stroke=\"#c52\" stroke-width=\"2\"/>\n";
    svg << "<text x=\"" << left << "\" y=\"" << Fixed(height - 18, 0)
        << "\" fill=\"#2a6\">bars: clear rate</text>\n"
        << "<text x=\"" << left + plotW << "\" y=\"" << Fixed(height - 18, 0)
        << "\" text-anchor=\"end\" fill=\"#c52\">line: mean time of a clear (band: 30-60 "
           "s)</text>\n"
        << "</svg>\n";
    return svg.str();
}

}  // namespace levelreport
