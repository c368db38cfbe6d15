#pragma once
// Tolerant member reads for stored records: a missing member keeps its default
// silently; a member of the wrong type or out of range keeps it with a warning, so one
// bad member never costs the rest of the record.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vantu {

class JsonField {
public:
    using Json = nlohmann::json;
    static void Read(const Json& obj, const char* name, bool& out, const char* record);
    static void Read(const Json& obj, const char* name, int32_t& out, const char* record);
    static void Read(const Json& obj, const char* name, float& out, const char* record);
    static void Read(const Json& obj, const char* name, double& out, const char* record);
    static void Read(const Json& obj, const char* name, std::string& out, const char* record);
    // A number outside [min, max] (an integer of any size) is clamped into it with a
    // warning naming the member.
    static void Read(const Json& obj, const char* name, int32_t& out, int32_t min, int32_t max,
                     const char* record);
    static void Read(const Json& obj, const char* name, double& out, double min, double max,
                     const char* record);
    // A non-array keeps the default; a non-text element becomes none.
    static void Read(const Json& obj, const char* name,
                     std::optional<std::vector<std::optional<std::string>>>& out,
                     const char* record);
    static void Read(const Json& obj, const char* name,
                     std::optional<std::vector<std::string>>& out, const char* record);
};

}  // namespace vantu
