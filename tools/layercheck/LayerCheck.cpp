/*
 * Builds a graph of which library includes which and reports the edges that break the rules. Check
 * maps each file and each quoted include to a library with LibraryOf, tests layers and internal
 * folders as it reads, and collects the edges. Cycles runs after the last file, since a cycle
 * shows only in the whole graph. Each edge keeps one include, so that a cycle's message can cite a
 * file and line. Folders of platform are separate libraries in one layer, so among themselves only
 * the internal and cycle rules apply.
 */
#include "layercheck/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace layercheck {
namespace {

// Dependencies point down this list; folders on one line may include each other as long
// as no cycle forms.
const std::vector<std::vector<std::string>> kLayers = {
    {"platform"}, {"geometry", "camera", "audio"}, {"framework"}, {"game"}, {"app"}};

// Without a slash, find returns npos and the whole path comes back.
std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

struct Include {
    std::string file;  // the including file, relative to the root
    int line;
    std::string target;  // as written
};

std::vector<Include> ReadIncludes(const fs::path& file, const std::string& relative) {
    // Includes in angle brackets do not match. Conditionals are not evaluated, so an include under
    // an #if counts too.
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    std::smatch m;
    for (int line = 1; std::getline(in, text); ++line)
        if (std::regex_search(text, m, kInclude)) out.push_back({relative, line, m[1]});
    return out;
}

// One example include for each edge between two libraries.
using Edges = std::map<std::string, std::map<std::string, Include>>;

// Libraries that reach each other through includes, each group as a closed path.
std::vector<std::vector<std::string>> Cycles(const Edges& edges) {
    // Tarjan's algorithm for strongly connected components: index is the order of first visits,
    // low the smallest index found reachable among libraries still on the stack.
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::vector<std::string>> groups;
    int counter = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack.insert(v);
        if (auto it = edges.find(v); it != edges.end())
            for (const auto& [w, _] : it->second) {
                if (!index.count(w)) {
                    visit(w);
                    low[v] = std::min(low[v], low[w]);
                } else if (onStack.count(w)) {
                    // Only libraries on the stack count. One already popped belongs to a finished
                    // group, and its index would wrongly keep v from closing its own.
                    low[v] = std::min(low[v], index[w]);
                }
            }
        // When the two are equal, v is the first visited of its group, and the group is everything
        // from v to the top of the stack.
        if (low[v] != index[v]) return;
        std::vector<std::string> group;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            group.push_back(w);
        } while (w != v);
        // A library alone is no cycle: Check drops includes within one library before they become
        // edges.
        if (group.size() > 1) groups.push_back(group);
    };
    for (const auto& [v, _] : edges)
        if (!index.count(v)) visit(v);

    // Walk each group from its first library back to it along edges inside the group.
    std::vector<std::vector<std::string>> cycles;
    for (auto& group : groups) {
        std::sort(group.begin(), group.end());
        const std::set<std::string> members(group.begin(), group.end());
        std::map<std::string, std::string> cameFrom;
        // Breadth-first search for a shortest way back to group[0]. That library starts without a
        // cameFrom entry, so gaining one means the path has closed. Only one cycle per group is
        // reported, even if the group holds several.
        std::vector<std::string> queue = {group[0]};
        for (size_t i = 0; i < queue.size() && !cameFrom.count(group[0]); ++i)
            for (const auto& [w, _] : edges.at(queue[i]))
                if (members.count(w) && !cameFrom.count(w)) {
                    cameFrom[w] = queue[i];
                    queue.push_back(w);
                }
        std::vector<std::string> path = {group[0]};
        for (std::string at = cameFrom.at(group[0]); at != group[0]; at = cameFrom.at(at))
            path.push_back(at);
        path.push_back(group[0]);
        // The walk back gives the inner libraries in reverse. For a -> b -> c -> a it collects a,
        // c, b, a, and turning the middle round gives a, b, c, a.
        std::reverse(path.begin() + 1, path.end() - 1);
        cycles.push_back(path);
    }
    return cycles;
}

}  // namespace

int LayerOf(const std::string& topFolder) {
    for (size_t i = 0; i < kLayers.size(); ++i)
        for (const std::string& f : kLayers[i])
            if (f == topFolder) return int(i);
    return -1;
}

std::string LibraryOf(const std::string& path) {
    const std::string top = TopFolder(path);
    if (LayerOf(top) < 0) return "";
    if (top != "platform") return top;
    // The search starts past the first slash: in "platform/core/Log.h" it begins at 9 and stops at
    // 13, giving "platform/core".
    const size_t end = path.find('/', top.size() + 1);
    return end == std::string::npos ? "" : path.substr(0, end);
}

// The directory iterator throws if the root cannot be opened, and that reaches the caller.
Report Check(const fs::path& srcRoot) {
    Report report;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(srcRoot))
        if (entry.is_regular_file() &&
            (entry.path().extension() == ".h" || entry.path().extension() == ".cpp"))
            files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the report, and the include cited for each
    // edge, the same from run to run.
    std::sort(files.begin(), files.end());

    Edges edges;
    std::set<std::string> libraries, unlayered;
    for (const fs::path& file : files) {
        const std::string relative = file.lexically_relative(srcRoot).generic_string();
        const std::string from = LibraryOf(relative);
        ++report.files;
        if (from.empty()) {
            // Each such folder is reported once, at its first file. Its files are counted, but
            // their includes are not read.
            const std::string top = TopFolder(relative);
            if (unlayered.insert(top).second)
                report.problems.push_back(
                    {relative, 0, "folder " + top + " has no layer: give it one in the check"});
            continue;
        }
        libraries.insert(from);
        for (const Include& inc : ReadIncludes(file, relative)) {
            // Paths not rooted at a library folder are the library's own or outside src/.
            const std::string to = LibraryOf(inc.target);
            if (to.empty() || to == from) continue;
            // LayerOf knows only top folders, so "platform/core" is cut back to "platform" first.
            // Neither layer can be -1 here, as LibraryOf returned a name for both.
            const int fromLayer = LayerOf(TopFolder(from)), toLayer = LayerOf(TopFolder(to));
            if (toLayer > fromLayer)
                report.problems.push_back(
                    {relative, inc.line,
                     from + " includes " + inc.target + ": " + to + " is in a higher layer"});
            if (inc.target.compare(to.size(), 10, "/internal/") == 0)
                report.problems.push_back(
                    {relative, inc.line, from + " includes " + inc.target + ": internal to " + to});
            // emplace leaves an existing entry alone, so the first include in file order stands
            // for the edge.
            edges[from].emplace(to, inc);
            edges[to];
        }
    }
    for (const auto& cycle : Cycles(edges)) {
        std::string message = "include cycle:";
        for (size_t i = 0; i < cycle.size(); ++i) message += (i ? " -> " : " ") + cycle[i];
        // The first library is repeated at the end, so stopping one short still covers the closing
        // edge.
        for (size_t i = 0; i + 1 < cycle.size(); ++i) {
            const Include& inc = edges.at(cycle[i]).at(cycle[i + 1]);
            message += "; " + inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target;
        }
        report.problems.push_back({"", 0, message});
    }
    report.libraries = int(libraries.size());
    return report;
}

std::string Format(const Problem& p) {
    if (p.file.empty()) return p.message;
    return p.file + (p.line ? ":" + std::to_string(p.line) : "") + ": " + p.message;
}

}  // namespace layercheck
