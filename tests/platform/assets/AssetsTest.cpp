#include <gtest/gtest.h>

#include <filesystem>

#include "platform/assets/Assets.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// A build without generated sounds hands over an empty folder; it must not turn into the
// working folder, or a stray file there would be played.
TEST(AssetsSearchPath, AnEmptyFolderDoesNotReachTheWorkingFolder) {
    testsupport::TempDir root, cwd;
    cwd.Write("Stray.json", "{}");
    Assets::SetRoot(root.path());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    Assets::AddSearchPath("");
    const bool found = Assets::Resolve("Stray").has_value();
    std::filesystem::current_path(before);
    EXPECT_FALSE(found);
}

}  // namespace
