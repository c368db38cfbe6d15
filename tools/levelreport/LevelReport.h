#pragma once
// Tallies headless autoplayer runs per level and skill and writes what a level designer
// tunes the difficulty curve with: a markdown table and an SVG chart of the first-attempt
// clear rate of each skill and the mean time of a clear.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace levelreport {

// The runs of one level by players of one skill.
struct SkillTally {
    double skill = 1;
    int runs = 0;           // games started on the level
    int firstClears = 0;    // runs cleared at the first attempt
    int clears = 0;         // runs cleared at all
    int withinThree = 0;    // runs cleared within three attempts
    double clearSeconds = 0;  // summed time of the attempts that cleared

    double FirstRate() const { return runs ? double(firstClears) / runs : 0; }
    double MeanSeconds() const { return clears ? clearSeconds / clears : 0; }
};

struct LevelTally {
    std::string name;
    std::vector<SkillTally> skills;

    // What the level holds, read from its prefab; hasContent false when it was not read.
    bool hasContent = false;
    int walls = 0, spikes = 0, gaps = 0, poles = 0;
    double narrowest = 0;  // the narrowest road width
    int gauge = -1;        // the power gauge the runs started with

    // All skills together: the mean time of a clear.
    double MeanSeconds() const;
};

class LevelReport {
public:
    // Adds one headless run's JSON summary (the game's stdout) of the level with the given
    // index, played until it was cleared or time ran out. False, with a reason, when the
    // summary is not one.
    static bool AddRun(SkillTally& tally, const nlohmann::json& summary, int levelIndex,
                       std::string* error);

    // Counts a level prefab's walls, spikes, gaps, poles and its narrowest road into the
    // tally; false, with a reason, when the prefab has no road.
    static bool ReadContent(LevelTally& tally, const nlohmann::json& prefab, std::string* error);

    static std::string Markdown(const std::vector<LevelTally>& levels, const std::string& title);
    static std::string Svg(const std::vector<LevelTally>& levels, const std::string& title);
};

}  // namespace levelreport
