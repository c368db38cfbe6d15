#pragma once
// Tallies headless autoplayer runs per level and writes what a level designer tunes the
// difficulty curve with: a markdown table and an SVG chart of clear rate and mean time.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace levelreport {

struct LevelTally {
    std::string name;
    int runs = 0;             // games started on this level
    int clears = 0;           // runs that cleared it
    int attempts = 0;         // tries over all runs, failed ones included
    double clearSeconds = 0;  // summed time of the attempts that cleared

    // What the level holds, read from its prefab; hasContent false when it was not read.
    bool hasContent = false;
    int walls = 0, spikes = 0, gaps = 0, poles = 0;
    double narrowest = 0;  // the narrowest road width
    int gauge = -1;        // the power gauge the runs started with

    double ClearRate() const { return attempts ? double(clears) / attempts : 0; }
    double MeanSeconds() const { return clears ? clearSeconds / clears : 0; }
};

class LevelReport {
public:
    // Adds one headless run's JSON summary (the game's stdout) of a level played alone.
    // False, with a reason, when the summary is not one.
    static bool AddRun(LevelTally& tally, const nlohmann::json& summary, std::string* error);

    // Counts a level prefab's walls, spikes, gaps, poles and its narrowest road into the
    // tally; false, with a reason, when the prefab has no road.
    static bool ReadContent(LevelTally& tally, const nlohmann::json& prefab, std::string* error);

    static std::string Markdown(const std::vector<LevelTally>& levels, const std::string& title);
    static std::string Svg(const std::vector<LevelTally>& levels, const std::string& title);
};

}  // namespace levelreport
