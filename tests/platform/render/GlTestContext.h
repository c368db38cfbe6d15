#pragma once
// One offscreen GL window and renderer shared by a test program, plus pixel helpers.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace testing_gl {

struct Frame {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // Mean colour (0..1) of a rectangle given in fractions of the frame, y from the bottom.
    platform::Color Mean(float x0, float y0, float x1, float y1) const {
        double s[3] = {0, 0, 0};
        int n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                for (int k = 0; k < 3; ++k) s[k] += p[k];
                ++n;
            }
        if (!n) return {};
        return {static_cast<float>(s[0] / n / 255), static_cast<float>(s[1] / n / 255),
                static_cast<float>(s[2] / n / 255), 1};
    }
    const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

class GlTestContext {
public:
    static GlTestContext& Get() {
        static GlTestContext ctx;
        return ctx;
    }
    platform::Renderer* renderer() { return _renderer.get(); }
    Frame Capture() {
        Frame f;
        _renderer->ReadPixels(f.px, f.w, f.h, true);
        return f;
    }
    // Writes the frame when TUMBLIX_SHOTS names a folder, for looking at.
    void Save(const std::string& name) {
        if (const char* dir = std::getenv("TUMBLIX_SHOTS"))
            _renderer->SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }

private:
    GlTestContext() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        _window = platform::Window::Create(270, 480, "test", false);
        if (_window) _renderer = platform::Renderer::Create(_window.get());
    }
    std::unique_ptr<platform::Window> _window;
    std::unique_ptr<platform::Renderer> _renderer;
};

}  // namespace testing_gl
