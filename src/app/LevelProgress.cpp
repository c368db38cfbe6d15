/*
 * Works out the power gauge a player would hold after clearing a number of levels, without playing
 * them. After walks the level table, turns each level into an end log number and passes it to
 * Clear, which books the experience and moves the gauge. That number comes from a known merge
 * count where there is one, otherwise from the prefab, whose balls and walls are put in road order
 * and run through. The gauge level reached so far feeds into the next level's number, so levels
 * have to be booked in order.
 */
#include "app/LevelProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>

#include "game/BallManager.h"

namespace tumblix {
namespace {

const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    if (!node.is_object()) return nullptr;
    auto it = node.find("children");
    if (it == node.end() || !it->is_array()) return nullptr;
    for (const auto& c : *it)
        if (c.is_object() && c.value("name", "") == name) return &c;
    return nullptr;
}

bool Position(const nlohmann::json& node, double out[3]) {
    if (!node.is_object() || !node.contains("transform")) return false;
    const auto& t = node["transform"];
    if (!t.is_object() || !t.contains("position") || !t["position"].is_array() ||
        t["position"].size() != 3)
        return false;
    for (int k = 0; k < 3; ++k) {
        if (!t["position"][static_cast<size_t>(k)].is_number()) return false;
        out[k] = t["position"][static_cast<size_t>(k)].get<double>();
    }
    return true;
}

struct Item {
    double along;
    bool wall;
    int log;
};

// The distance along the road's control points of the point nearest to p.
double Along(const std::vector<std::array<double, 3>>& road, const double p[3]) {
    // The result is a segment's index plus the fraction along it, not a length. With points at z
    // 0, 10 and 20, an item at x 3, z 15 is nearest to the second segment's middle and gets 1.5.
    double best = 1e300, along = 0;
    for (size_t k = 0; k + 1 < road.size(); ++k) {
        double d[3], q[3], dd = 0, t = 0;
        for (int c = 0; c < 3; ++c) {
            d[c] = road[k + 1][c] - road[k][c];
            q[c] = p[c] - road[k][c];
            dd += d[c] * d[c];
            t += d[c] * q[c];
        }
        // Two control points at the same place give dd 0; t is then 0 instead of a division by
        // zero.
        t = dd > 0 ? std::clamp(t / dd, 0.0, 1.0) : 0;
        double dist = 0;
        for (int c = 0; c < 3; ++c) dist += (q[c] - t * d[c]) * (q[c] - t * d[c]);
        if (dist < best) {
            best = dist;
            along = static_cast<double>(k) + t;
        }
    }
    return along;
}

// The base-2 log, rounded down, of the number after the stem: Ball8 gives 3. Ball1 and other
// prefabs give 0, which Items leaves out.
int BallLog(const nlohmann::json& ball) {
    const std::string prefab = ball.value("prefab", "");
    const std::string stem = "Prefabs/Balls/Ball";
    if (prefab.compare(0, stem.size(), stem) != 0) return 0;
    long long number = std::atoll(prefab.c_str() + stem.size());
    int log = 0;
    while (number > 1 && log < 62) {
        number >>= 1;
        ++log;
    }
    return log;
}

int WallLog(const nlohmann::json& wall) {
    const nlohmann::json* o = &wall;
    for (const char* key : {"overrides", "", "components", "RoadPartNumberWall", "_logNumber"}) {
        if (!o->is_object() || !o->contains(key)) return 0;
        o = &(*o)[key];
    }
    return o->is_number_integer() ? o->get<int>() : 0;
}

// The road's balls and walls in road order; false without a road.
bool Items(const nlohmann::json& prefab, std::vector<Item>& items) {
    const nlohmann::json* road = Child(prefab, "Road");
    const nlohmann::json* points = road ? Child(*road, "Points") : nullptr;
    if (!points) return false;
    std::vector<std::array<double, 3>> line;
    for (const auto& p : (*points)["children"]) {
        double q[3];
        if (Position(p, q)) line.push_back({q[0], q[1], q[2]});
    }
    if (line.size() < 2) return false;
    auto add = [&](const char* group, bool wall) {
        const nlohmann::json* g = Child(prefab, group);
        if (!g) return;
        for (const auto& c : (*g)["children"]) {
            double q[3];
            int log = wall ? WallLog(c) : BallLog(c);
            if (log > 0 && Position(c, q)) items.push_back({Along(line, q), wall, log});
        }
    };
    // Balls go in before walls and the stable sort keeps that for equal places, so a merge right
    // at a wall counts before the wall.
    add("Balls", false);
    add("Walls", true);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.along < b.along; });
    return true;
}

// Log numbers are the content's own plus what the gauge raises them by; walls keep theirs.
int Raise(int gauge) { return BallManager::RaiseForGauge(gauge); }

}  // namespace

// Tracks the set of log numbers the ball could have. A merge adds a number and keeps the old one,
// since a ball can be passed by; a wall drops those below it. With a raise of 0, balls of log 1
// and 2 turn {1} into {1, 2, 3}, and a wall of 3 leaves {3}.
int LevelProgress::BestEndLogNumber(const nlohmann::json& levelPrefab, int gauge) {
    std::vector<Item> items;
    if (!Items(levelPrefab, items)) return -1;
    const int raise = Raise(gauge);
    std::set<int> reach{1 + raise};
    for (const Item& it : items) {
        if (!it.wall) {
            if (reach.count(it.log + raise)) reach.insert(it.log + raise + 1);
            continue;
        }
        for (auto r = reach.begin(); r != reach.end();) r = *r < it.log ? reach.erase(r) : std::next(r);
        if (reach.empty()) return -1;
    }
    return *reach.rbegin();
}

int LevelProgress::EndLogNumber(int gauge, int merges) {
    return 1 + Raise(gauge) + std::max(0, merges);
}

// Experience is a running total that a new row does not reset. With row maximums 4, 10 and 50,
// level 0 and experience 3, an end log number of 3 adds 8: the first check stays, the second sees
// 11 of 4 and moves to level 1. The next Clear's first check sees 11 of 10 and moves to level 2.
void LevelProgress::Clear(int endLogNumber, const std::vector<PowerGaugeExpTable>& rows) {
    const int n = static_cast<int>(rows.size());
    if (n == 0) return;
    auto check = [&] {
        int max = rows[static_cast<size_t>(std::clamp(gaugeLevel, 0, n - 1))].maxExp;
        // As the bar sees it: full once the total reaches the row's maximum.
        float bar = max <= 0 ? (gaugeExp > 0 ? 1.0f : 0.0f)
                             : static_cast<float>(gaugeExp) / static_cast<float>(max);
        if (bar >= 1.0f && gaugeLevel < n - 1) ++gaugeLevel;
    };
    check();  // shown
    if (endLogNumber > 0) {
        // The ball's Number, as the level-complete screen adds it.
        // The ball's Number: 2^n reduced modulo 2^31 - 1, where 2^31 is 1.
        int64_t number = int64_t(1) << (endLogNumber % 31);
        gaugeExp = static_cast<int>(std::min<int64_t>(2147483647, int64_t(gaugeExp) + number));
    }
    check();  // after the experience is stored
}

LevelProgress LevelProgress::After(
    const std::vector<std::string>& levels, int cleared,
    const std::vector<PowerGaugeExpTable>& rows, const nlohmann::json& typicalMerges,
    const std::function<nlohmann::json(const std::string&)>& prefabOf) {
    LevelProgress p;
    const int n = static_cast<int>(levels.size());
    for (int i = 0; i < cleared && n > 0; ++i) {
        const std::string& name = levels[static_cast<size_t>(i % n)];
        auto it = typicalMerges.is_object() ? typicalMerges.find(name) : typicalMerges.end();
        int end = typicalMerges.is_object() && it != typicalMerges.end() && it->is_number_integer()
                      ? EndLogNumber(p.gaugeLevel, it->get<int>())
                      : BestEndLogNumber(prefabOf(name), p.gaugeLevel);
        p.Clear(end, rows);
    }
    return p;
}

}  // namespace tumblix
