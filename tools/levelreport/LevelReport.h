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

    double ClearRate() const { return attempts ? double(clears) / attempts : 0; }
    double MeanSeconds() const { return clears ? clearSeconds / clears : 0; }
};

class LevelReport {
public:
    // Adds one headless run's JSON summary (the game's stdout) of a level played alone.
    // False, with a reason, when the summary is not one.
    static bool AddRun(LevelTally& tally, const nlohmann::json& summary, std::string* error);

    static std::string Markdown(const std::vector<LevelTally>& levels, const std::string& title);
    static std::string Svg(const std::vector<LevelTally>& levels, const std::string& title);
};

}  // namespace levelreport
