#pragma once
// Number rules of the game. Every number in play is a power of two held as its base-2
// exponent (the log number); these turn log numbers and numbers into the texts shown on
// balls, walls, the goal and the best score, and back.
#include <array>
#include <cstdint>
#include <string>

namespace tumblix {

class GameRuleUtilities {
public:
    // "2", "4", "8", then "16".."8192" repeating every ten with a rank: 16A, 8192Z, 16AA.
    static std::string LogNumberToString(int logNumber);
    // A text with a thousands suffix whose mantissa is cut to a power of two: 32768 -> 32K.
    static std::string NumberToString(std::int64_t number);
    // Plain digits come back unchanged; a suffixed text is rounded up to a power of two.
    // Throws std::invalid_argument or std::out_of_range for text that does not parse.
    static std::int64_t StringToNumber(const std::string& number);
    // The smallest power of two that is at least x; 0 for x <= 0.
    static std::int64_t ToNearest(int x);
    // The digits of a log number's text without its rank (i from 0 to 9: "16".."8192").
    static constexpr const char* NumberString(int i) { return _numberString[static_cast<size_t>(i) % 10]; }

private:
    static constexpr char16_t _rankChar = u'A';
    static constexpr std::array<const char*, 10> _numberString = {
        "16", "32", "64", "128", "256", "512", "1024", "2048", "4096", "8192"};
};

}  // namespace tumblix
