#include "geometry/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantu {
namespace {

// snprintf follows LC_NUMERIC; the texts always use '.'.
void FixDecimalPoint(char* s) {
    for (; *s; ++s)
        if (*s == ',') *s = '.';
}

// Number of binary digits after the point in a float's exact value.
int FractionBits(float value) {
    double v = std::fabs(static_cast<double>(value));
    int k = 0;
    while (v != std::floor(v) && k < 160) {
        v *= 2.0;
        ++k;
    }
    return k;
}

const char* NonFinite(float value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string NumberFormat::Fixed(float value, int digits) {
    if (!std::isfinite(value)) return NonFinite(value);
    // Beyond 40 digits a float has nothing left to show, and the buffer stays bounded.
    if (digits < 0) digits = 0;
    if (digits > 40) digits = 40;
    char buf[128];
    // A value with k binary fraction digits has exactly k decimal ones ending in 5, so a
    // tie at `digits` happens only when k == digits + 1; printf would round it to even.
    if (FractionBits(value) != digits + 1) {
        std::snprintf(buf, sizeof buf, "%.*f", digits, static_cast<double>(value));
        FixDecimalPoint(buf);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.*f", digits + 1, static_cast<double>(value));
    FixDecimalPoint(buf);
    std::string s(buf);
    s.pop_back();  // the tie digit 5
    if (!s.empty() && s.back() == '.') s.pop_back();
    // Add one unit in the last place to the magnitude.
    int i = static_cast<int>(s.size()) - 1;
    for (; i >= 0; --i) {
        char& c = s[static_cast<size_t>(i)];
        if (c == '.') continue;
        if (c == '-') break;
        if (c == '9') {
            c = '0';
            continue;
        }
        ++c;
        break;
    }
    if (i < 0 || s[static_cast<size_t>(i)] == '-') s.insert(static_cast<size_t>(i + 1), "1");
    return s;
}

std::string NumberFormat::Fixed(platform::Vec2 value, int digits) {
    return "(" + Fixed(value.x, digits) + ", " + Fixed(value.y, digits) + ")";
}

std::string NumberFormat::Fixed(platform::Vec3 value, int digits) {
    return "(" + Fixed(value.x, digits) + ", " + Fixed(value.y, digits) + ", " +
           Fixed(value.z, digits) + ")";
}

std::string NumberFormat::General(float value) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    char buf[64];
    int precision = 1;
    for (; precision < 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        FixDecimalPoint(buf);
        if (std::strtof(buf, nullptr) == value) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
    FixDecimalPoint(buf);
    // buf is "[-]d.ddde[+-]xx": split into sign, digits and decimal exponent.
    std::string text(buf);
    bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    size_t e = text.find('e');
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string mantissa;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') mantissa += text[i];
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 15) {
        out += mantissa.substr(0, 1);
        if (mantissa.size() > 1) out += "." + mantissa.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + exp;
    }
    if (exponent < 0)
        return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (mantissa.size() <= intDigits)
        return out + mantissa + std::string(intDigits - mantissa.size(), '0');
    return out + mantissa.substr(0, intDigits) + "." + mantissa.substr(intDigits);
}

std::string NumberFormat::General(platform::Vec3 value) {
    return "(" + General(value.x) + ", " + General(value.y) + ", " + General(value.z) + ")";
}

}  // namespace vantu
