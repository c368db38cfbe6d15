/*
 * Parses and formats decimal numbers with strict rules of its own. Both parsers trim blanks first
 * and return none for malformed text; ParseInt builds its value by hand, while ParseFloat checks
 * the form and then leaves the conversion to a stream in the classic locale. Format goes the other
 * way and reads its own text back to find how many digits are needed.
 */
#include "framework/InvariantNumber.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

namespace vantu {
namespace {

std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int32_t> InvariantNumber::ParseInt(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Empty text, blanks and a lone sign end here.
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
        // One more than the largest int32 is let through because -2147483648 is valid; without the
        // minus sign it is refused after the loop. Testing after each digit also keeps the 64-bit
        // value from overflowing, however long the text is.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<float> InvariantNumber::ParseFloat(std::string_view text) {
    std::string_view s = Trim(text);
    // Only plain decimal forms: digits, one point, an exponent. No hex, inf or nan.
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "."
    // alone does not.
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over, such as a unit or a second point, makes the whole text invalid.
    if (i != s.size()) return std::nullopt;
    // The form is already checked, so the stream only converts; the classic locale makes '.' the
    // decimal point whatever the global locale is.
    std::istringstream in{std::string(s)};
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail()) {
        // Streams refuse values past the double range: a negative exponent went below
        // it, any other went above it.
        const bool minus = s.front() == '-';
        size_t e = s.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-')
            return minus ? -0.0f : 0.0f;
        return minus ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

std::string InvariantNumber::Format(float value) {
    std::string text;
    // Nine significant digits are enough for a float to read back exactly, and fewer often do.
    // 0.1f stops at six digits and gives "0.1", where nine would give "0.100000001"; 16777216
    // needs eight.
    for (int precision = 6; precision <= 9; ++precision) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(precision);
        out << static_cast<double>(value);
        text = out.str();
        std::istringstream in{text};
        in.imbue(std::locale::classic());
        double back = 0.0;
        in >> back;
        if (static_cast<float>(back) == value) break;
    }
    return text;
}

std::string InvariantNumber::Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace vantu
