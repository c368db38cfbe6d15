#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/render/Font.h"
#include "platform/render/GlTestContext.h"
#include "platform/render/TextAtlas.h"

using namespace platform;

namespace {

// The entry's rectangle of its page, row by row, equals the text rendered on its own.
void ExpectSamePixels(const TextAtlas::Entry& e, const std::string& text, int size) {
    auto alone = Font::RenderText(text, size, 1);
    ASSERT_TRUE(alone);
    ASSERT_EQ(e.width, alone->width());
    ASSERT_EQ(e.height, alone->height());
    int pw = e.texture->width();
    int x = static_cast<int>(e.uvMin.x * pw + 0.5f), y = static_cast<int>(e.uvMin.y * pw + 0.5f);
    for (int row = 0; row < e.height; ++row)
        ASSERT_EQ(0, std::memcmp(&e.texture->pixels()[(static_cast<size_t>(y + row) * pw + x) * 4],
                                 &alone->pixels()[static_cast<size_t>(row) * e.width * 4],
                                 static_cast<size_t>(e.width) * 4))
            << text << " row " << row;
}

class TextAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Font::FontPath().empty()) GTEST_SKIP() << "no CJK font installed";
        TextAtlas::Clear();
    }
    void TearDown() override { TextAtlas::Clear(); }
};

TEST_F(TextAtlasTest, TextsShareOnePageWithTheirOwnPixels) {
    TextAtlas::Entry a, b, again;
    ASSERT_TRUE(TextAtlas::Find("128", 48, 1, a));
    ASSERT_TRUE(TextAtlas::Find("关卡 12", 48, 1, b));
    ASSERT_TRUE(TextAtlas::Find("128", 48, 1, again));
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(again.uvMin.x, a.uvMin.x);
    EXPECT_EQ(again.uvMin.y, a.uvMin.y);
    // Disjoint rectangles.
    EXPECT_TRUE(a.uvMax.x <= b.uvMin.x || b.uvMax.x <= a.uvMin.x || a.uvMax.y <= b.uvMin.y ||
                b.uvMax.y <= a.uvMin.y);
    ExpectSamePixels(a, "128", 48);
    ExpectSamePixels(b, "关卡 12", 48);
    TextAtlas::Entry none;
    EXPECT_FALSE(TextAtlas::Find("", 48, 1, none));
}

TEST_F(TextAtlasTest, FullPagesGiveWayLeastRecentlyUsedFirstAndBigTextsStandAlone) {
    TextAtlas::Entry e;
    std::shared_ptr<Texture> last;
    int pages = 0;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(
            TextAtlas::Find(std::to_string(1 << (i % 20)) + "#" + std::to_string(i), 40, 1, e));
        if (e.texture != last) ++pages, last = e.texture;
        ASSERT_LE(TextAtlas::pageCount(), TextAtlas::kMaxPages);
    }
    EXPECT_GT(pages, TextAtlas::kMaxPages);
    // A text from a dropped page comes back, rasterised again into a live page.
    ASSERT_TRUE(TextAtlas::Find("1#0", 40, 1, e));
    ExpectSamePixels(e, "1#0", 40);
    ASSERT_TRUE(TextAtlas::Find("8888888888", 200, 1, e));
    EXPECT_EQ(e.texture->width(), e.width);
    EXPECT_EQ(e.uvMax.x, 1.0f);
}

TEST_F(TextAtlasTest, TextsOnScreenEveryFrameOutliveACountersOldValues) {
    // A counting label leaves a text per value; the static labels drawn every frame keep
    // their place, and the atlas stays within its pages.
    TextAtlas::Entry title, counter, again;
    ASSERT_TRUE(TextAtlas::Find("关卡 7", 48, 1, title));
    for (int value = 0; value < 4000; ++value) {
        ASSERT_TRUE(TextAtlas::Find(std::to_string(value) + "/4000", 40, 1, counter));
        ASSERT_TRUE(TextAtlas::Find("关卡 7", 48, 1, again));
        ASSERT_EQ(again.texture, title.texture) << "re-rastered at value " << value;
        ASSERT_EQ(again.uvMin.x, title.uvMin.x);
        ASSERT_LE(TextAtlas::pageCount(), TextAtlas::kMaxPages);
    }
    ExpectSamePixels(again, "关卡 7", 48);
}

TEST(FontRaster, AnimatedSizesShareABoundedSetOfRastersAndOpenSizes) {
    if (Font::FontPath().empty()) GTEST_SKIP() << "no CJK font installed";
    std::set<int> sizes;
    for (int px = 1; px <= 600; ++px) {
        int r = Font::RasterSize(px);
        sizes.insert(r);
        if (px >= 4 && px <= Font::kExactRasterSizes) {
            EXPECT_EQ(r, px);
        }
        if (px > Font::kExactRasterSizes && px <= 480) {
            // Rastered no smaller than shown, and drawn at most 6% smaller than rastered.
            EXPECT_GE(r, px);
            EXPECT_LE(r, px * 1.06 + 1) << px;
        }
        EXPECT_LE(r, 512);
        EXPECT_GE(r, 4);
    }
    // 4..32 exactly, then 12 steps an octave up to 512.
    EXPECT_LE(sizes.size(), 29u + 4 * 12 + 1);
    // A label growing from 14 to 120 px over a second opens only the few sizes it uses last.
    Font::ClearCache();
    for (int frame = 0; frame < 60; ++frame)
        ASSERT_TRUE(Font::RenderText("关卡完成!", Font::RasterSize(14 + frame * 106 / 59), 1));
    EXPECT_LE(Font::openSizes(), 8);
    Font::ClearCache();
}

TEST(TextureUpload, ChangedRegionsReachTheGpuAndTheRestStays) {
    auto* r = testing_gl::GlTestContext::Get().renderer();
    ASSERT_NE(r, nullptr);
    Texture t(8, 8);
    t.Fill(0, 0, 255, 255);
    t.Apply();
    std::vector<uint8_t> px;
    ASSERT_TRUE(r->ReadTextureScaled(t, 8, 8, px));
    // Two edits before the next upload: both must arrive.
    t.SetPixel(1, 1, 255, 0, 0, 255);
    t.ApplyRegion(1, 1, 1, 1);
    t.SetPixel(6, 5, 0, 255, 0, 255);
    t.ApplyRegion(6, 5, 1, 1);
    ASSERT_TRUE(r->ReadTextureScaled(t, 8, 8, px));
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 8 + x) * 4]; };
    EXPECT_EQ(at(1, 1)[0], 255);
    EXPECT_EQ(at(6, 5)[1], 255);
    EXPECT_EQ(at(0, 0)[2], 255);
    EXPECT_EQ(at(7, 7)[2], 255);
    EXPECT_EQ(at(3, 3)[0], 0);
}

}  // namespace

// A timer shows a new text every frame: the rendered texts kept for reuse stay within a
// few megabytes, and the newest one is still reused.
TEST_F(TextAtlasTest, RenderedTextsKeptForReuseStayWithinTheirBudget) {
    Font::ClearCache();
    size_t bytes = 0;
    for (int i = 0; i < 400; ++i) {
        auto t = Font::RenderText("00:" + std::to_string(1000 + i), 120, 1);
        ASSERT_TRUE(t);
        bytes += static_cast<size_t>(t->width()) * t->height() * 4;
    }
    ASSERT_GT(bytes, 8u << 20) << "the texts must outgrow the budget for this test";
    EXPECT_LT(Font::cacheSize(), 400u);
    EXPECT_GT(Font::cacheSize(), 10u);
    auto last = Font::RenderText("00:1399", 120, 1);
    EXPECT_EQ(last, Font::RenderText("00:1399", 120, 1));
    Font::ClearCache();
}
