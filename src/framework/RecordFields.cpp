/*
 * Turns a record's field list into JSON and back. Both directions run the caller's list callback
 * once against a visitor: the writer assigns each field it is shown to a JSON object, and the
 * reader passes each field, its name and the record's name to JsonField. The list hands out fields
 * by non-const reference either way, so saving needs mutable access too, although the writer
 * changes nothing.
 */
#include "framework/RecordFields.h"

#include <nlohmann/json.hpp>

#include "framework/JsonField.h"

namespace vantu {
namespace {

class JsonWriter : public RecordFields {
public:
    void operator()(const char* name, bool& field) override { json[name] = field; }
    void operator()(const char* name, int32_t& field) override { json[name] = field; }
    // The range is dropped on writing: a value outside it is saved as it stands and clamped only
    // when it is loaded again.
    void operator()(const char* name, int32_t& field, int32_t, int32_t) override {
        json[name] = field;
    }
    void operator()(const char* name, float& field) override { json[name] = field; }
    void operator()(const char* name, double& field, double, double) override {
        json[name] = field;
    }
    void operator()(const char* name, std::string& field) override { json[name] = field; }
    void operator()(const char* name,
                    std::optional<std::vector<std::optional<std::string>>>& field) override {
        // Starting from an array makes an absent list come out as [] instead of null. A list of
        // "a" and an absent text becomes ["a", ""], so the file no longer tells an absent text
        // from an empty one.
        nlohmann::ordered_json texts = nlohmann::ordered_json::array();
        if (field)
            for (const auto& t : *field) texts.push_back(t.value_or(""));
        json[name] = std::move(texts);
    }
    void operator()(const char* name, std::optional<std::vector<std::string>>& field) override {
        json[name] = field ? nlohmann::ordered_json(*field) : nlohmann::ordered_json::array();
    }

    // The ordered type keeps members in the order they were added; plain nlohmann::json would sort
    // them by name.
    nlohmann::ordered_json json;
};

class JsonReader : public RecordFields {
public:
    JsonReader(const nlohmann::json& j, const char* record) : _j(j), _record(record) {}
    void operator()(const char* name, bool& field) override {
        JsonField::Read(_j, name, field, _record);
    }
    void operator()(const char* name, int32_t& field) override {
        JsonField::Read(_j, name, field, _record);
    }
    void operator()(const char* name, int32_t& field, int32_t min, int32_t max) override {
        JsonField::Read(_j, name, field, min, max, _record);
    }
    void operator()(const char* name, float& field) override {
        JsonField::Read(_j, name, field, _record);
    }
    void operator()(const char* name, double& field, double min, double max) override {
        JsonField::Read(_j, name, field, min, max, _record);
    }
    void operator()(const char* name, std::string& field) override {
        JsonField::Read(_j, name, field, _record);
    }
    void operator()(const char* name,
                    std::optional<std::vector<std::optional<std::string>>>& field) override {
        JsonField::Read(_j, name, field, _record);
    }
    void operator()(const char* name, std::optional<std::vector<std::string>>& field) override {
        JsonField::Read(_j, name, field, _record);
    }

private:
    // Both members only point at the caller's data, which must outlive the reader; FromJson keeps
    // the reader no longer than its own call.
    const nlohmann::json& _j;
    const char* _record;
};

}  // namespace

nlohmann::ordered_json RecordFields::ToJson(const List& list) {
    JsonWriter writer;
    list(writer);
    // A member of a local is not moved implicitly on return, so without the move the whole
    // document would be copied.
    return std::move(writer.json);
}

void RecordFields::FromJson(const nlohmann::json& j, const char* record, const List& list) {
    JsonReader reader(j, record);
    list(reader);
}

}  // namespace vantu
