#pragma once
// Hostile JSON texts nested far deeper than any real file: what a damaged or hand-made
// asset or save could hold.
#include <string>

namespace testsupport {

// `depth` arrays, one inside the other.
inline std::string NestedArrays(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// An object tree `depth` objects deep, each the only child of the one above.
inline std::string NestedChildren(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"name": "c", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

}  // namespace testsupport
