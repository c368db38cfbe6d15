/*
 * Runs the include checker over small source trees on disk and compares the printed problems with
 * exact expected text. Every tree is a folder below the fixture root, which the build supplies as
 * a macro: one tree must pass, the others each break a rule. The helpers that map a path to its
 * library and a library to its layer are tested directly, without a tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layercheck/LayerCheck.h"

namespace {

const std::filesystem::path kFixtures = TUMBLIX_LAYER_FIXTURES;

// Keeps the order of the report, and turns problems into text so that a failed comparison prints
// readable messages.
std::vector<std::string> Lines(const layercheck::Report& r) {
    std::vector<std::string> out;
    for (const auto& p : r.problems) out.push_back(layercheck::Format(p));
    return out;
}

TEST(LayerCheck, LayeredTreeHasNoProblems) {
    // Downward and sibling includes, own and internal headers, includes of outside
    // libraries and of system headers, a commented-out upward include.
    const layercheck::Report r = layercheck::Check(kFixtures / "clean");
    EXPECT_EQ(Lines(r), std::vector<std::string>{});
    // The counts keep the test from passing on an empty scan, which would have no problems to
    // report either.
    EXPECT_EQ(r.files, 11);
    EXPECT_EQ(r.libraries, 8);
}

TEST(LayerCheck, EachBrokenTreeNamesWhereItBreaks) {
    struct Case {
        const char* fixture;
        std::vector<std::string> problems;
    } cases[] = {
        {"upward",
         {"platform/core/Math.h:3: platform/core includes game/Main.h: game is in a higher layer",
          // The way back down closes a loop as well.
          "include cycle: game -> platform/core -> game; game/Main.h:2 includes "
          "platform/core/Math.h; platform/core/Math.h:3 includes game/Main.h"}},
        {"cycle",
         {"include cycle: audio -> geometry -> camera -> audio; audio/Sound.h:2 includes "
          "geometry/Road.h; geometry/Road.h:2 includes camera/Rig.h; camera/Rig.h:2 includes "
          "audio/Sound.h",
          "include cycle: platform/assets -> platform/core -> platform/assets; "
          "platform/assets/Asset.h:2 includes platform/core/Log.h; platform/core/Log.h:2 "
          "includes platform/assets/Asset.h"}},
        {"internal",
         {"game/Ball.h:2: game includes platform/physics/internal/Impl.h: internal to "
          "platform/physics"}},
        {"unlayered", {"tools/Tool.h: folder tools has no layer: give it one in the check"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::vector<std::string> got = Lines(layercheck::Check(kFixtures / c.fixture));
        std::vector<std::string> want = c.problems;
        // Sorting both sides leaves the reporting order free, while a missing, extra or repeated
        // problem still fails.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST(LayerCheck, LibrariesAreTopFoldersAndPlatformFolders) {
    EXPECT_EQ(layercheck::LibraryOf("platform/physics/internal/Impl.h"), "platform/physics");
    EXPECT_EQ(layercheck::LibraryOf("app/dev/LevelRecipe.h"), "app");
    // A file directly in platform is in no library, because there the library name needs a second
    // folder.
    EXPECT_EQ(layercheck::LibraryOf("platform/Loose.h"), "");
    EXPECT_EQ(layercheck::LibraryOf("levelgen/LevelGenerator.h"), "");
    // Only the order of layers is tested, not their numbers, so a layer can be inserted without
    // changing these lines.
    EXPECT_LT(layercheck::LayerOf("platform"), layercheck::LayerOf("geometry"));
    EXPECT_EQ(layercheck::LayerOf("camera"), layercheck::LayerOf("audio"));
    EXPECT_LT(layercheck::LayerOf("audio"), layercheck::LayerOf("framework"));
    EXPECT_LT(layercheck::LayerOf("game"), layercheck::LayerOf("app"));
}

}  // namespace
