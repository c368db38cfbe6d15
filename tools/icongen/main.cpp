// Writes the game's icon in the hicolor theme's layout below <out>:
// hicolor/<N>x<N>/apps/tumblix.png for each size and hicolor/scalable/apps/tumblix.svg.
//   icongen <out>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "icongen/IconArt.h"

namespace fs = std::filesystem;

// Returns 2 for a wrong argument count and 1 at the first failure, leaving the files written
// before it in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen <output folder>\n");
        return 2;
    }
    const fs::path out = fs::path(argv[1]) / "hicolor";
    std::error_code ec;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        const fs::path dir = out / dim / "apps";
        fs::create_directories(dir, ec);
        const fs::path file = dir / "tumblix.png";
        const auto pixels = icongen::RenderIcon(size);
        // Testing ec first skips the write when the folder could not be made. The last argument is
        // the bytes per row, 64 for a 16-pixel icon, as RenderIcon's rows have no padding.
        if (ec || !stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) {
            std::fprintf(stderr, "icongen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    const fs::path svgDir = out / "scalable" / "apps";
    fs::create_directories(svgDir, ec);
    std::ofstream svg(svgDir / "tumblix.svg", std::ios::binary);
    svg << icongen::IconSvg();
    // Closing flushes the buffered text and can itself fail, so the stream is tested only
    // afterwards.
    svg.close();
    if (ec || !svg) {
        std::fprintf(stderr, "icongen: cannot write %s\n", (svgDir / "tumblix.svg").c_str());
        return 1;
    }
    return 0;
}
