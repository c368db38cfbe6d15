#include "game/GameRuleUtilities.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

namespace tumblix {
namespace {

// Rank letters are UTF-16 code units (far ranks run past 'Z' and wrap like one); the game's
// strings are UTF-8, and a lone surrogate cannot be encoded, so it becomes U+FFFD.
void AppendCodeUnit(std::string& out, std::int64_t value) {
    auto u = static_cast<std::uint32_t>(value) & 0xFFFFu;
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Whole text as a signed 32-bit integer: optional surrounding spaces and sign, digits.
int ParseInt32(const std::string& text) {
    size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) throw std::invalid_argument("not a number: \"" + text + "\"");
    std::int64_t v = 0;
    for (; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') throw std::invalid_argument("not a number: \"" + text + "\"");
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) throw std::out_of_range("number too large: \"" + text + "\"");
    }
    if (negative) v = -v;
    if (v > 2147483647LL) throw std::out_of_range("number too large: \"" + text + "\"");
    return static_cast<int>(v);
}

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double x) {
    double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return r;
}

}  // namespace

std::string GameRuleUtilities::LogNumberToString(int n) {
    if (n < 1) return "2";
    if (n < 4) return std::to_string(1 << n);
    std::string rank;
    if (n >= 14) {
        int r = (n - 4) / 10 - 1;
        if (n >= 274) AppendCodeUnit(rank, std::int64_t(_rankChar) + r / 26 - 1);
        AppendCodeUnit(rank, std::int64_t(_rankChar) + r % 26);
    }
    return std::string(_numberString[(n - 4) % 10]) + rank;
}

std::string GameRuleUtilities::NumberToString(std::int64_t number) {
    static const char* const kSuffix[] = {"K", "M", "B", "T", "P", "E", "Z"};
    // Every negative number's mantissa is cut to 0 (and the huge ones would not fit an int).
    if (number < 0) return "0";
    float f = static_cast<float>(number);
    // log10 of zero or a negative number gives no digit count: treat as short.
    int digits = f > 0 ? static_cast<int>(std::floor(std::log10(f) + 1.0f)) : 0;
    int unit = 0;
    const char* suffix = "";
    if (digits > 4) {
        int d = digits - (digits < 7 ? digits : 7) + 2;
        unit = d / 3 + 1;
        if (d <= 20) suffix = kSuffix[d / 3];
    }
    float q = f / std::pow(10.0f, static_cast<float>(3 * unit));
    int g = static_cast<int>(RoundHalfEven(static_cast<double>(q)));
    std::int64_t h = ToNearest(g);
    std::int64_t mantissa = g == h ? g : h / 2;
    return std::to_string(mantissa) + suffix;
}

std::int64_t GameRuleUtilities::StringToNumber(const std::string& number) {
    if (number.empty()) throw std::invalid_argument("not a number: \"\"");
    char last = number.back();
    if (last >= '0' && last <= '9') return ParseInt32(number);
    std::int64_t multiplier = last == 'B'   ? 1000000000
                              : last == 'K' ? 1000
                              : last == 'M' ? 1000000
                                            : 1;
    std::int64_t wide = std::int64_t(ParseInt32(number.substr(0, number.size() - 1))) * multiplier;
    // 32-bit signed product, wrapping.
    auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
    if (product < 0) return 0;
    return ToNearest(product);
}

std::int64_t GameRuleUtilities::ToNearest(int x) {
    if (x < 0) return 0;
    // The 32-bit bit-smearing wraps to a negative result above 2^30; the result type is
    // 64-bit, so compute there and give 2^31.
    if (x > (1 << 30)) return std::int64_t(1) << 31;
    int y = x - 1;
    y |= y >> 1;
    y |= y >> 2;
    y |= y >> 4;
    y |= y >> 8;
    y |= y >> 16;
    return y + 1;
}

}  // namespace tumblix
