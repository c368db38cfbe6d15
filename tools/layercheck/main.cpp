// layercheck <src folder>: fails when an include breaks the layering of the libraries.
#include <cstdio>
#include <exception>

#include "layercheck/LayerCheck.h"

// Returns 0 when no rule is broken, 1 when problems were printed and 2 when the check could not
// run, so a build script can tell the last two apart.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layercheck <src folder>\n");
        return 2;
    }
    try {
        // A missing folder makes Check throw, which ends in the catch below.
        const layercheck::Report report = layercheck::Check(argv[1]);
        for (const auto& p : report.problems) std::printf("%s\n", layercheck::Format(p).c_str());
        std::printf("%d files in %d libraries: %zu problem(s)\n", report.files, report.libraries,
                    report.problems.size());
        return report.problems.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "layercheck: %s\n", e.what());
        return 2;
    }
}
