/*
 * Guards the JSON parser with a single pass over the raw text that tracks bracket depth and builds
 * nothing. Only text within the limit reaches nlohmann::json, whose exceptions are turned into an
 * empty result and a message.
 */
#include "platform/core/JsonText.h"

#include <nlohmann/json.hpp>

namespace platform {

bool CheckJsonDepth(std::string_view text, std::string* error) {
    int depth = 0;
    bool inString = false;
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string and brackets inside strings stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '\n':
                ++line;
                lineStart = i + 1;
                break;
            case '[':
            case '{':
                // Depth 128 still passes; the 129th bracket open at once fails.
                if (++depth > kMaxJsonDepth) {
                    if (error)
                        *error = "arrays and objects nested more than " +
                                 std::to_string(kMaxJsonDepth) + " deep at line " +
                                 std::to_string(line) + ", column " +
                                 std::to_string(i - lineStart + 1);
                    return false;
                }
                break;
            case ']':
            case '}':
                // A stray closer leaves depth at zero, so it can't buy room for deeper nesting
                // later on.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
    if (!CheckJsonDepth(text, error)) return std::nullopt;
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace platform
