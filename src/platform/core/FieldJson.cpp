/*
 * Converts the math types to JSON number arrays and back, accepting extra input forms for colours
 * and rotations. The JSON library finds these overloads by argument type when a value is assigned
 * or read with get. Input of the wrong shape throws, and a target is assigned only after all its
 * numbers have been read.
 */
#include "platform/core/FieldJson.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace platform {
namespace {
float At(const nlohmann::json& j, size_t i) { return j.at(i).get<float>(); }
void Need(const nlohmann::json& j, size_t n) {
    if (!j.is_array() || j.size() != n)
        throw std::invalid_argument("expected an array of " + std::to_string(n) + " numbers");
}
}  // namespace

void to_json(nlohmann::json& j, const Vec2& v) { j = {v.x, v.y}; }
void from_json(const nlohmann::json& j, Vec2& v) {
    Need(j, 2);
    v = {At(j, 0), At(j, 1)};
}
void to_json(nlohmann::json& j, const Vec3& v) { j = {v.x, v.y, v.z}; }
void from_json(const nlohmann::json& j, Vec3& v) {
    Need(j, 3);
    v = {At(j, 0), At(j, 1), At(j, 2)};
}
void to_json(nlohmann::json& j, const Vec4& v) { j = {v.x, v.y, v.z, v.w}; }
void from_json(const nlohmann::json& j, Vec4& v) {
    // Colours may be "#rrggbb" or "#rrggbbaa", or three numbers with alpha 1.
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) throw std::invalid_argument("bad colour text");
        if (s[0] != '#') throw std::invalid_argument("bad colour text");
        // Checked up front because strtol stops quietly at a bad digit and would return a partial
        // value.
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i])))
                throw std::invalid_argument("bad colour text");
        auto byte = [&](size_t i) {
            return std::strtol(s.substr(i, 2).c_str(), nullptr, 16) / 255.0f;
        };
        // "#ff8000" gives 1, about 0.502 and 0, with alpha 1 because no fourth pair is present.
        v = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    if (j.is_array() && j.size() == 3) {
        v = {At(j, 0), At(j, 1), At(j, 2), 1.0f};
        return;
    }
    Need(j, 4);
    v = {At(j, 0), At(j, 1), At(j, 2), At(j, 3)};
}
void to_json(nlohmann::json& j, const Quat& q) { j = {q.x, q.y, q.z, q.w}; }
void from_json(const nlohmann::json& j, Quat& q) {
    if (j.is_array() && j.size() == 3) {
        q = Euler(At(j, 0), At(j, 1), At(j, 2));
        return;
    }
    Need(j, 4);
    // Four numbers from a file need not have unit length, which a rotation needs.
    q = Normalize(Quat{At(j, 0), At(j, 1), At(j, 2), At(j, 3)});
}

}  // namespace platform
