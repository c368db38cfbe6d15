#pragma once
// The JSON forms of field values, for code that reads or writes them: the math types,
// the JSON behind a FieldSource, and the reader of fields whose type has a JSON form of
// its own.
#include <nlohmann/json.hpp>

#include "platform/core/FieldVisitor.h"
#include "platform/core/Math.h"

namespace platform {

// [x, y], [x, y, z], [x, y, z, w]; a rotation may also be given as three Euler angles
// in degrees, a colour as "#rrggbb", "#rrggbbaa" or three numbers.
void to_json(nlohmann::json& j, const Vec2& v);
void from_json(const nlohmann::json& j, Vec2& v);
void to_json(nlohmann::json& j, const Vec3& v);
void from_json(const nlohmann::json& j, Vec3& v);
void to_json(nlohmann::json& j, const Vec4& v);
void from_json(const nlohmann::json& j, Vec4& v);
void to_json(nlohmann::json& j, const Quat& q);
void from_json(const nlohmann::json& j, Quat& q);

struct FieldSource {
    const nlohmann::json& json;
};

template <class T>
const char* FieldVisitor::ReadJson(const FieldSource& source, void* field) {
    *static_cast<T*>(field) = source.json.get<T>();
    return nullptr;
}

}  // namespace platform
