#pragma once
// The game's icon, drawn from a few shapes: a golden ball carrying a white 2. The same
// shapes are rasterised into PNGs and written as SVG, so every size shows one picture.
#include <cstdint>
#include <string>
#include <vector>

namespace icongen {

// Straight RGBA rows, top row first, size * size pixels.
std::vector<uint8_t> RenderIcon(int size);
// The icon as an SVG document with a 512-unit view box.
std::string IconSvg();

}  // namespace icongen
