#pragma once
// Decimal numbers in settings texts, read and written the same way on every device
// ('.' as the decimal point, surrounding spaces allowed, nothing else after the number).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantu {

class InvariantNumber {
public:
    // None when the text is not a whole 32-bit decimal integer.
    static std::optional<int32_t> ParseInt(std::string_view text);
    // None when the text is not a decimal number; magnitudes past the float range give
    // an infinity, which callers clamp.
    static std::optional<float> ParseFloat(std::string_view text);
    // Shortest text that reads back as the same float.
    static std::string Format(float value);
    // A fixed number of decimals, for log lines.
    static std::string Fixed(double value, int decimals);
};

}  // namespace vantu
