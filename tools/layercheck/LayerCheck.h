#pragma once
// Reads the #include lines of a source tree and reports includes that break the layering:
// one into a higher layer, one into another library's internal folder, and cycles between
// libraries. A library is a folder below src/ (each folder of platform/ on its own).
#include <filesystem>
#include <string>
#include <vector>

namespace layercheck {

struct Problem {
    std::string file;  // relative to the tree's root, "" for a cycle
    int line = 0;
    std::string message;
};

struct Report {
    int files = 0;
    int libraries = 0;
    std::vector<Problem> problems;
};

// Layer of a top folder below src/, lowest first; -1 for a folder with no layer.
int LayerOf(const std::string& topFolder);

// The library a path below src/ belongs to ("platform/core", "game"), "" for none.
std::string LibraryOf(const std::string& relativePath);

// Checks every .h and .cpp below `srcRoot`.
Report Check(const std::filesystem::path& srcRoot);

// "file:line: message", one problem a line.
std::string Format(const Problem& p);

}  // namespace layercheck
