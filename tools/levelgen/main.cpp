// Level generator: turns recipes into level prefabs, and writes the shared content.
//   levelgen [--out ASSETS] [--seed N] [--check] RECIPE.json...
//   levelgen --content [--out ASSETS]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "levelgen/ContentAssets.h"
#include "levelgen/LevelGenerator.h"
#include "platform/core/JsonText.h"

namespace {

// Prints the complaint, if there is one, and then the help text to stderr. The fixed result 2 lets
// main end with `return Usage(...)` on a bad command line; the --help branch drops it and returns
// 0.
int Usage(const char* message) {
    if (message) std::cerr << "levelgen: " << message << "\n";
    std::cerr
        << "usage: levelgen [--out ASSETS] [--seed N] [--check] RECIPE.json...\n"
           "       levelgen --content [--out ASSETS]\n"
           "Writes ASSETS/Prefabs/Levels/<name>.json per recipe (--check only validates);\n"
           "--content writes the balls, player, walls, traps, goal, meshes and endless level.\n";
    return 2;
}

}  // namespace

// Ends with 2 for a bad command line, 1 when the content or at least one recipe failed, and 0
// otherwise. The whole command line is read before any work starts, so a bad option at its end
// still stops the run before a file is written.
int main(int argc, char** argv) {
    std::string out = TUMBLIX_SOURCE_ASSETS;
    // -1 means that no --seed was given; the option accepts only 0 and up, so the two cannot be
    // confused. Every recipe of the run gets the same value.
    long long seed = -1;
    bool content = false, check = false;
    std::vector<std::string> recipes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage(nullptr);
            return 0;
        } else if (a == "--out") {
            if (++i >= argc) return Usage("--out needs a folder");
            out = argv[i];
        } else if (a == "--seed") {
            if (++i >= argc) return Usage("--seed needs a number");
            char* end = nullptr;
            seed = std::strtoll(argv[i], &end, 10);
            // strtoll leaves end at the first character it could not use, so "12x" is refused by
            // *end and "-3" by the sign test.
            if (!end || *end || seed < 0) return Usage("--seed needs a whole number of 0 or more");
        } else if (a == "--content") {
            content = true;
        } else if (a == "--check") {
            check = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else {
            recipes.push_back(a);
        }
    }
    if (!content && recipes.empty()) return Usage("no recipe given");
    // A failure here ends the run before any recipe is read, while a failing recipe below is only
    // counted and the next one still gets its turn.
    if (content) {
        std::string error;
        if (!levelgen::ContentAssets::Write(out, &error)) {
            std::cerr << "levelgen: " << error << "\n";
            return 1;
        }
        std::cerr << "levelgen: content written to " << out << "\n";
    }
    int failed = 0;
    for (const std::string& path : recipes) {
        std::ifstream in(path);
        if (!in) {
            std::cerr << path << ": cannot be read\n";
            ++failed;
            continue;
        }
        std::stringstream text;
        text << in.rdbuf();
        std::string depthError;
        // The depth is checked on the raw text, so that text nested too deeply is refused before
        // the parser builds a tree from it.
        if (!platform::CheckJsonDepth(text.str(), &depthError)) {
            std::cerr << path << ": " << depthError << "\n";
            ++failed;
            continue;
        }
        // The last argument turns exceptions off: bad text comes back as a discarded value, and
        // one broken recipe does not end the loop.
        levelgen::Json recipe = levelgen::Json::parse(text.str(), nullptr, false);
        if (recipe.is_discarded()) {
            std::cerr << path << ": not valid JSON\n";
            ++failed;
            continue;
        }
        levelgen::LevelResult r = levelgen::LevelGenerator::Generate(recipe, seed);
        if (!r.ok) {
            for (const std::string& e : r.errors) std::cerr << path << ": " << e << "\n";
            ++failed;
            continue;
        }
        const auto& s = r.stats;
        std::string name = r.prefab["name"].get<std::string>();
        // The best number is kept as its power of two and expanded here: a bestLogNumber of 11 is
        // printed as 1 << 11 = 2048.
        std::cerr << name << ": road " << static_cast<int>(s.roadLength) << ", " << s.points
                  << " points, " << s.floorVertices << " floor vertices, " << s.balls << " balls, "
                  << s.walls << " walls, " << s.traps << " traps, " << s.bars << " bars, " << s.gaps
                  << " gaps, " << s.poles << " poles, best " << (1LL << s.bestLogNumber) << "\n";
        // Under --check the recipe has still been generated in full and its statistics printed;
        // only the write is skipped.
        if (check) continue;
        std::string error;
        if (!levelgen::WriteJsonFile(out, "Prefabs/Levels/" + name, r.prefab, &error)) {
            std::cerr << path << ": " << error << "\n";
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
