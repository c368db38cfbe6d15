#pragma once
// A stored record's fields, each listed once with its name and, where loading clamps it,
// its range, in the order the file holds them. The JSON writer and the tolerant reader
// both walk that one list, so a field cannot be written under one name and read under
// another.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vantu {

class RecordFields {
public:
    virtual ~RecordFields() = default;
    virtual void operator()(const char* name, bool& field) = 0;
    virtual void operator()(const char* name, int32_t& field) = 0;
    // Loaded values outside [min, max] are clamped into it with a warning.
    virtual void operator()(const char* name, int32_t& field, int32_t min, int32_t max) = 0;
    virtual void operator()(const char* name, float& field) = 0;
    virtual void operator()(const char* name, double& field, double min, double max) = 0;
    virtual void operator()(const char* name, std::string& field) = 0;
    // Saved as an array of texts, an absent one as ""; loaded non-texts become none.
    virtual void operator()(const char* name,
                            std::optional<std::vector<std::optional<std::string>>>& field) = 0;
    // Saved as an array of texts, none as []; loaded non-texts become "".
    virtual void operator()(const char* name, std::optional<std::vector<std::string>>& field) = 0;

    using List = std::function<void(RecordFields&)>;

    // The listed fields as JSON members in list order.
    static nlohmann::ordered_json ToJson(const List& list);
    // Reads the listed members of the object `j` through JsonField: a missing member keeps
    // its value, a wrong one keeps it with a warning naming `record`.
    static void FromJson(const nlohmann::json& j, const char* record, const List& list);
};

}  // namespace vantu
