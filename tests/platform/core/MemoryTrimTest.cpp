/*
 * Measures resident memory to show that freed pages return to the system when a trim has been
 * requested and a frame has run. A level full of small blocks is built and destroyed, first
 * without a request and then with one, so the drop can be put down to the trim.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/GameObject.h"
#include "platform/core/MemoryTrim.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {

double ResidentMb() { return platform::MemoryTrim::ResidentMb(); }

// Many small blocks, as a level's objects are, with a few kept between them so the
// allocator cannot simply shrink the top of its heap when they go.
struct Clutter : ComponentT<Clutter> {
    static constexpr const char* kTypeName = "TestClutter";
    std::vector<std::vector<char>> blocks;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

}  // namespace

TEST(MemoryTrim, AFreedLevelsPagesGoBackAfterTheFrameThatDestroyedIt) {
#if !defined(__GLIBC__) || !defined(__linux__)
    GTEST_SKIP() << "trimming needs the GNU C library";
#endif
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
    Scene scene;
    FrameLoop loop(scene);
    // The pins outlive the level: 160 blocks scattered among its 160000 hold the heap's top in
    // place.
    std::vector<std::unique_ptr<char[]>> pins;
    GameObject* level = scene.CreateObject("Level");
    auto* clutter = level->AddComponent<Clutter>();
    for (int i = 0; i < 160000; ++i) {
        // Filling the blocks touches their pages, so they count as resident: 160000 * 240 bytes is
        // about 37 MB.
        clutter->blocks.emplace_back(240, '\1');
        if (i % 1000 == 0) pins.emplace_back(new char[240]);
    }
    const double loaded = ResidentMb();

    scene.Destroy(level);
    loop.RunFrame(1.0f / 60.0f);
    const double freedUntrimmed = ResidentMb();
    // If the memory had already fallen here, the last check would prove nothing about the trim.
    ASSERT_GT(freedUntrimmed, loaded - 10) << "the allocator gave the pages back by itself";

    MemoryTrim::Request();
    EXPECT_TRUE(MemoryTrim::requested());
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(MemoryTrim::requested()) << "one trim per request";
    EXPECT_LT(ResidentMb(), freedUntrimmed - 20);
}
