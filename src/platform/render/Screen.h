#pragma once
// Size of the drawable in pixels; the window or the headless back end sets it.
namespace platform {

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static bool fullScreen();
    static void SetFullScreenFlag(bool on);
};

}  // namespace platform
