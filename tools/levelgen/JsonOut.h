#pragma once
// Helpers for writing prefab JSON that stays small and stable between runs.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Math.h"

namespace levelgen {

using Json = nlohmann::ordered_json;

// Three decimals are far below what a level can show and keep diffs readable.
inline double Round(double v, double step = 1000.0) {
    double r = std::round(v * step) / step;
    return r == 0 ? 0.0 : r;
}
inline Json Vec(platform::Vec3 v) { return Json::array({Round(v.x), Round(v.y), Round(v.z)}); }
inline Json Vec(float x, float y, float z) { return Vec(platform::Vec3{x, y, z}); }
inline Json Rot(platform::Quat q) {
    return Json::array({Round(q.x, 1e5), Round(q.y, 1e5), Round(q.z, 1e5), Round(q.w, 1e5)});
}
inline Json Comp(const std::string& type) { return Json{{"type", type}}; }
inline Json Node(const std::string& name) { return Json{{"name", name}}; }
inline Json Place(platform::Vec3 position) { return Json{{"position", Vec(position)}}; }

}  // namespace levelgen
