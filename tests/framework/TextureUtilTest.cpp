/*
 * Checks integer helpers for textures, the encoding of textures as image files, and a coroutine
 * that captures the screen. Encoded bytes go back through Decode, so the tests compare sizes and
 * pixels rather than raw file contents. The mip level test and the first screenshot test need the
 * shared GL context and stop at once when it has no renderer. The screenshot tests step the
 * coroutine by hand, and the order of runner steps and Render calls decides when the result is
 * ready.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "framework/TextureUtil.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlTestContext.h"
#include "platform/sequence/ManualCoroutineRunner.h"

using namespace platform;
using vantu::TextureUtil;

namespace {

struct Decoded {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

// Asks for 4 channels whatever the file holds, so pixel i starts at byte 4 * i. If decoding fails
// rgba stays empty, so test it or the size before indexing.
Decoded Decode(const TextureUtil::Bytes& bytes) {
    Decoded d;
    int n = 0;
    unsigned char* p =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &d.w, &d.h, &n, 4);
    if (p) {
        d.rgba.assign(p, p + static_cast<size_t>(d.w) * d.h * 4);
        stbi_image_free(p);
    }
    return d;
}

TEST(TextureUtilBits, MipCountsPowersOfTwoAndBitCounts) {
    // The larger side sets the count: 300x10 goes 300, 150, 75, 37, 18, 9, 4, 2, 1, which is 9
    // levels. A zero or negative side gives 0.
    struct {
        int w, h, mips;
    } mipCases[] = {{1, 1, 1}, {256, 64, 9}, {300, 10, 9}, {0, 5, 0}, {5, -1, 0}, {1024, 1024, 11}};
    for (auto c : mipCases)
        EXPECT_EQ(TextureUtil::CountMipLevel(c.w, c.h), c.mips) << c.w << "x" << c.h;
    struct {
        int in, out;
    } pow2[] = {{1, 1}, {5, 8}, {64, 64}, {0, 0}, {65, 128}, {1 << 30, 1 << 30}};
    for (auto c : pow2) EXPECT_EQ(TextureUtil::ToPow2RoundUp(c.in), c.out) << c.in;
    EXPECT_EQ(TextureUtil::CountBitOne(-1), 32);
    EXPECT_EQ(TextureUtil::CountBitOne(0), 0);
    EXPECT_EQ(TextureUtil::CountBitOne(0x50505), 6);
    // The highest set bit and all bits below it become 1. A negative number has its sign bit on
    // top, so all 32 bits are set and the result is -1.
    EXPECT_EQ(TextureUtil::MakeAll1UnderMsb(0x100), 0x1ff);
    EXPECT_EQ(TextureUtil::MakeAll1UnderMsb(-8), -1);
}

TEST(TextureUtilFiles, ReadableTextureEncodesAsPngAndJpeg) {
    Texture t(4, 2);
    t.Fill(10, 200, 30, 255);
    t.SetPixel(0, 0, 255, 0, 0, 128);  // bottom-left
    auto png = TextureUtil::ConvertReadableTextureToFile(t, TextureUtil::FileType::Png);
    ASSERT_TRUE(png);
    Decoded d = Decode(*png);
    ASSERT_EQ(d.w, 4);
    ASSERT_EQ(d.h, 2);
    // Files are top row first: the bottom-left pixel is in the second row.
    const uint8_t* bl = &d.rgba[4 * 4];
    EXPECT_EQ(bl[0], 255);
    EXPECT_EQ(bl[3], 128);
    // JPEG is lossy, so exact pixels are no steady check; FF D8 is the marker that opens a JPEG
    // stream.
    auto jpg = TextureUtil::ConvertReadableTextureToFile(t, TextureUtil::FileType::Jpeg);
    ASSERT_TRUE(jpg);
    EXPECT_EQ((*jpg)[0], 0xFF);
    EXPECT_EQ((*jpg)[1], 0xD8);
    EXPECT_FALSE(
        TextureUtil::ConvertReadableTextureToFile(t, static_cast<TextureUtil::FileType>(7)));
}

TEST(TextureUtilFiles, LowerMipLevelsArePointSampledOnTheGpu) {
    ASSERT_NE(testing_gl::GlTestContext::Get().renderer(), nullptr);
    Texture t(256, 256, true);
    // Columns alternate between red and blue, so averaging neighbours would leave red values
    // between 0 and 255, which the loop over the decoded pixels would catch.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) t.SetPixel(x, y, x % 2 ? 0 : 255, 0, x % 2 ? 255 : 0, 255);
    ASSERT_EQ(TextureUtil::GetMipmapCount(t), 9);
    auto level2 = TextureUtil::ConvertToFile(t, 2);
    ASSERT_TRUE(level2);
    Decoded d = Decode(*level2);
    EXPECT_EQ(d.w, 64);
    EXPECT_EQ(d.h, 64);
    // Point sampling picks whole texels: never a red-blue blend.
    for (size_t i = 0; i < d.rgba.size(); i += 4)
        ASSERT_TRUE(d.rgba[i] == 0 || d.rgba[i] == 255) << i;
    auto all = TextureUtil::ConvertAllLevelToFile(t);
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(Decode(*all[8]).w, 1);
    EXPECT_EQ(t.filterMode, FilterMode::Bilinear);

    Texture plain(32, 32, false);
    // A texture made without mip levels has no level 1 to export, but its level 0 still works.
    EXPECT_FALSE(TextureUtil::ConvertToFile(plain, 1));
    EXPECT_TRUE(TextureUtil::ConvertToFile(plain, 0));
}

TEST(TextureUtilScreenshot, WaitsTheFramesAndReadsAtTheEndOfTheThirdStep) {
    auto& ctx = testing_gl::GlTestContext::Get();
    ASSERT_NE(ctx.renderer(), nullptr);
    Scene scene;
    Scene::SetCurrent(&scene);
    scene.CreateObject("Cam")->AddComponent<Camera>()->backgroundColor = {1, 0, 0, 1};
    ManualCoroutineRunner runner;
    CoRetVal<TextureUtil::Bytes> ret;
    // Start already runs the first step, so a wait of 2 frames needs two MoveNext calls before the
    // capture is due. Even then the bytes arrive only during the following Render.
    runner.Start(TextureUtil::CoGetScreenshot(ret, false, 2));  // step 1
    ctx.renderer()->Render(scene);
    EXPECT_FALSE(ret.isDone);
    runner.MoveNext();  // step 2
    ctx.renderer()->Render(scene);
    EXPECT_FALSE(ret.isDone);
    runner.MoveNext();  // step 3: the capture is due at this frame's end
    EXPECT_FALSE(ret.isDone);
    ctx.renderer()->Render(scene);
    ASSERT_TRUE(ret.isDone);
    Decoded d = Decode(ret.value);
    EXPECT_EQ(d.w, ctx.Capture().w);
    ASSERT_FALSE(d.rgba.empty());
    EXPECT_EQ(d.rgba[0], 255);
    EXPECT_EQ(d.rgba[2], 0);
    runner.MoveNext();
    EXPECT_EQ(runner.activeCount(), 0);
    // The scene is a local, so the current-scene pointer must be cleared before it goes out of
    // scope.
    Scene::SetCurrent(nullptr);
}

TEST(TextureUtilScreenshot, HeadlessGivesNoBytes) {
    Scene scene;
    auto* saved = Renderer::Current();
    auto headless = Renderer::CreateHeadless(64, 64);
    ManualCoroutineRunner runner;
    CoRetVal<TextureUtil::Bytes> ret;
    runner.Start(TextureUtil::CoGetScreenshot(ret));
    headless->Render(scene);
    // The result is marked done even with nothing to capture, so a caller waiting on isDone does
    // not hang but has to handle empty bytes.
    EXPECT_TRUE(ret.isDone);
    EXPECT_TRUE(ret.value.empty());
    headless.reset();
    // Puts back the renderer that was current on entry, for the tests that run later in this
    // process.
    if (saved) saved->MakeCurrent();
}

}  // namespace
