/*
 * Holds one drawable size, dpi and full-screen flag for the whole program; until a window sets
 * them they read 540 x 960 at 96 dpi.
 */
#include "platform/render/Screen.h"

namespace platform {
namespace {
int gWidth = 540;
int gHeight = 960;
float gDpi = 96.0f;
bool gFull = false;
}  // namespace

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
float Screen::dpi() { return gDpi; }
// Sizes below 1 become 1, so width and height can be divided by.
void Screen::SetSize(int w, int h) {
    gWidth = w > 0 ? w : 1;
    gHeight = h > 0 ? h : 1;
}
void Screen::SetDpi(float d) { gDpi = d; }
bool Screen::fullScreen() { return gFull; }
void Screen::SetFullScreenFlag(bool on) { gFull = on; }

}  // namespace platform
