#pragma once
// The A/B test groups of an install: drawn once into the system record, then read by slot.
// Each slot holds "prefix_value"; readers give the value when the prefix matches.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Random.h"

namespace vantu {

class SystemRecord;

// One test offered to the draw.
class AbTestEntry {
public:
    AbTestEntry(int index, std::string prefix, std::vector<std::string> values)
        : index(index), prefix(std::move(prefix)), values(std::move(values)) {}
    static AbTestEntry CreateBool(int index, const std::string& prefix) {
        return AbTestEntry(index, prefix, {"on", "off"});
    }
    int index;
    std::string prefix;
    std::vector<std::string> values;
};

class TestGroups {
public:
    // Draws every entry, then puts `forced` values over the draw by slot, and marks the
    // record assigned. A seed gives the whole draw a stream of its own.
    void DrawAll(SystemRecord& record, const std::vector<std::optional<AbTestEntry>>& entries,
                 const std::optional<uint64_t>& seed, const std::map<int, std::string>& forced);
    // False (and reported) for an entry with no value to draw.
    static bool CanDraw(const AbTestEntry& entry);
    // Draws one entry into its slot (slots before it are padded with empty values).
    void Draw(SystemRecord& record, const AbTestEntry& entry, const std::optional<uint64_t>& seed);

    static std::optional<std::string> RawValue(const SystemRecord* record, int index);
    static std::optional<std::string> StringValue(const SystemRecord* record, int index,
                                                  const std::string& prefix,
                                                  const std::optional<std::string>& defaultValue);
    // "on" and "off" in any case; anything else is the default.
    static bool BoolValue(const SystemRecord* record, int index, const std::string& prefix,
                          bool defaultValue);
    static int IntValue(const SystemRecord* record, int index, const std::string& prefix,
                        int defaultValue);
    static float FloatValue(const SystemRecord* record, int index, const std::string& prefix,
                            float defaultValue);

private:
    std::optional<platform::RandomStream> _draw;  // while drawing from a seed
};

}  // namespace vantu
