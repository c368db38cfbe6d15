/*
 * Renders the icon at several sizes and judges it by counting pixels, then walks the digit's path
 * in the SVG and looks up each point in the 512 pixel image to show that both drawings agree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "icongen/IconArt.h"

namespace icongen {
namespace {

struct Px {
    int r, g, b, a;
};

// Pixels lie row by row, four bytes each: at size 16, x 2, y 1 starts at byte (16 + 2) * 4 = 72.
// Coordinates must lie inside the image, as nothing checks them here.
Px At(const std::vector<uint8_t>& img, int size, int x, int y) {
    const uint8_t* p = &img[(size_t(y) * size + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(IconArt, EverySizeIsARoundOpaqueBallWithAWhiteDigitOnATransparentSquare) {
    for (int size : {16, 22, 48, 512}) {
        const auto img = RenderIcon(size);
        ASSERT_EQ(img.size(), size_t(size) * size * 4) << size;
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(At(img, size, x, y).a, 0) << size << " corner " << x << "," << y;
        int white = 0, golden = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                Px p = At(img, size, x, y);
                if (p.a == 255 && p.r > 245 && p.g > 245 && p.b > 245) ++white;
                // Blue below 120 rules out the white test above, so no pixel counts twice. At size
                // 16 more than 85 golden and more than 12 white pixels are needed.
                if (p.a == 255 && p.r > 180 && p.b < 120) ++golden;
            }
        // The ball fills most of the square; the digit is a clear part of it.
        EXPECT_GT(golden, size * size / 3) << size;
        EXPECT_GT(white, size * size / 20) << size;
        EXPECT_EQ(At(img, size, size / 2, size / 8).a, 255) << size;
    }
}

TEST(IconArt, TheSvgDrawsTheDigitWhereThePngsDo) {
    const std::string svg = IconSvg();
    ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("viewBox=\"0 0 512 512\""), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    // Every point of the digit's white stroke in the SVG is white in the 512 pixel PNG.
    const auto img = RenderIcon(512);
    const size_t white = svg.find("stroke=\"#ffffff\"");
    ASSERT_NE(white, std::string::npos);
    // Searches backwards from the white stroke for the nearest path data before it; the + 4 below
    // skips the space, the d, the equals sign and the quote.
    const size_t d = svg.rfind(" d=\"", white);
    ASSERT_NE(d, std::string::npos);
    int points = 0;
    for (size_t i = d + 4; svg[i] != '"';) {
        double x = 0, y = 0;
        int used = 0;
        // The command letter is matched but not stored, and %n is not counted, so a good point
        // returns 2. `used` then moves past it.
        ASSERT_EQ(std::sscanf(svg.c_str() + i, " %*[ML]%lf,%lf%n", &x, &y, &used), 2)
            << svg.substr(i, 20);
        i += size_t(used);
        Px p = At(img, 512, int(x), int(y));
        EXPECT_TRUE(p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255) << x << "," << y;
        ++points;
    }
    // Guards against a nearly empty path passing the loop with few checks.
    EXPECT_GT(points, 10);
}

}  // namespace
}  // namespace icongen
