/*
 * Reads single members of a JSON object into typed fields that already hold their defaults. The
 * overloads look the member up through one helper, which treats missing and null alike, then check
 * its type and range before they write. A value that cannot be used goes to Reject, which logs and
 * leaves the field alone; the overloads with bounds pull a number back to the nearer bound through
 * Clamped. The list of plain strings is built on the list of optional ones.
 */
#include "framework/JsonField.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace vantu {
namespace {

// Returns null for a missing member and for a JSON null, so both keep the default without a
// warning. The pointer refers into obj and is valid only as long as obj is unchanged.
const JsonField::Json* Member(const JsonField::Json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

void Reject(const char* record, const char* name) {
    platform::Log::Warning(std::string(record) + ": member '" + name +
                           "' has a wrong type or value; default kept");
}

// The old value comes in as JSON text, so the warning shows it as it was stored, even when it
// would not fit T.
template <class T>
void Clamped(const char* record, const char* name, const std::string& was, T& out, T value) {
    out = value;
    std::ostringstream used;
    used << value;
    platform::Log::Warning(std::string(record) + ": member '" + name + "' is out of range (" + was +
                           "); " + used.str() + " used");
}

}  // namespace

void JsonField::Read(const Json& obj, const char* name, bool& out, const char* record) {
    if (const Json* m = Member(obj, name)) {
        if (m->is_boolean())
            out = m->get<bool>();
        else
            Reject(record, name);
    }
}

void JsonField::Read(const Json& obj, const char* name, int32_t& out, const char* record) {
    const Json* m = Member(obj, name);
    if (!m) return;
    // The unsigned test has to come first: the library's is_number_integer is also true for
    // unsigned values, and one above the int64 range would turn negative in the branch below.
    if (m->is_number_unsigned()) {
        uint64_t v = m->get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            out = static_cast<int32_t>(v);
            return;
        }
    } else if (m->is_number_integer()) {
        int64_t v = m->get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            out = static_cast<int32_t>(v);
            return;
        }
    }
    // Integers out of range arrive here as well as other types. A number stored with a fraction
    // part, even 3.0, is a floating-point value to the library and is rejected too.
    Reject(record, name);
}

void JsonField::Read(const Json& obj, const char* name, double& out, const char* record) {
    const Json* m = Member(obj, name);
    if (!m) return;
    if (m->is_number()) {
        double v = m->get<double>();
        if (std::isfinite(v)) {
            out = v;
            return;
        }
    }
    Reject(record, name);
}

void JsonField::Read(const Json& obj, const char* name, float& out, const char* record) {
    double v = out;
    const Json* m = Member(obj, name);
    if (!m) return;
    if (m->is_number()) {
        v = m->get<double>();
        // The range is tested on the double, before narrowing, so 1e39 is rejected and the default
        // kept instead of being converted to a float that cannot hold it.
        if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max()) {
            out = static_cast<float>(v);
            return;
        }
    }
    Reject(record, name);
}

void JsonField::Read(const Json& obj, const char* name, std::string& out, const char* record) {
    if (const Json* m = Member(obj, name)) {
        if (m->is_string())
            out = m->get<std::string>();
        else
            Reject(record, name);
    }
}

void JsonField::Read(const Json& obj, const char* name, int32_t& out, int32_t min, int32_t max,
                     const char* record) {
    const Json* m = Member(obj, name);
    if (!m) return;
    if (m->is_number_unsigned()) {
        uint64_t v = m->get<uint64_t>();
        // Compared as unsigned, so max must not be negative. With max 100, the value 4294967301
        // gives 100, where a plain cast to 32 bits would have wrapped to 5. Once this test has
        // passed, the value fits int64 and can be compared with min.
        if (v > static_cast<uint64_t>(max))
            Clamped(record, name, m->dump(), out, max);
        else if (static_cast<int64_t>(v) < min)
            Clamped(record, name, m->dump(), out, min);
        else
            out = static_cast<int32_t>(v);
    } else if (m->is_number_integer()) {
        int64_t v = m->get<int64_t>();
        if (v > max)
            Clamped(record, name, m->dump(), out, max);
        else if (v < min)
            Clamped(record, name, m->dump(), out, min);
        else
            out = static_cast<int32_t>(v);
    } else {
        // Only values that are not integers are rejected here; an integer of the wrong size has
        // been clamped above.
        Reject(record, name);
    }
}

void JsonField::Read(const Json& obj, const char* name, double& out, double min, double max,
                     const char* record) {
    // Starts from the default, so a missing or rejected member leaves v equal to it. The default
    // must therefore lie within [min, max]: otherwise the clamping branch would run and
    // dereference a member that may be null.
    double v = out;
    Read(obj, name, v, record);
    if (v > max || v < min)
        Clamped(record, name, Member(obj, name)->dump(), out, v > max ? max : min);
    else
        out = v;
}

void JsonField::Read(const Json& obj, const char* name,
                     std::optional<std::vector<std::optional<std::string>>>& out,
                     const char* record) {
    const Json* m = Member(obj, name);
    if (!m) return;
    if (!m->is_array()) {
        Reject(record, name);
        return;
    }
    // Filled apart from out and moved in at the end, so a list already there is replaced, not
    // extended. Elements keep their positions: ["a", 5, "b"] becomes "a", none, "b". An empty
    // array gives an empty list, which differs from none.
    std::vector<std::optional<std::string>> values;
    values.reserve(m->size());
    for (const Json& e : *m) {
        if (e.is_string())
            values.emplace_back(e.get<std::string>());
        else
            values.emplace_back(std::nullopt);
    }
    out = std::move(values);
}

void JsonField::Read(const Json& obj, const char* name,
                     std::optional<std::vector<std::string>>& out, const char* record) {
    // Starts as none instead of as a copy of out, so that none after the read means a missing
    // member or a wrong type, and out then keeps its default. The inner read has already logged
    // any warning.
    std::optional<std::vector<std::optional<std::string>>> raw;
    Read(obj, name, raw, record);
    if (!raw) return;
    std::vector<std::string> values;
    values.reserve(raw->size());
    // An element that was not text becomes an empty string instead of being dropped, so later
    // elements keep their index.
    for (auto& v : *raw) values.push_back(v.value_or(""));
    out = std::move(values);
}

}  // namespace vantu
