#pragma once
// What the render benchmarks share: a level-like road trough, a plain material and the CPU
// time of the whole process.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/Material.h"
#include "platform/render/Meshes.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/RegisterUiComponents.h"

namespace benchscene {

// The road's centre line: gentle curves, as a level's.
inline float RoadX(float z) { return std::sin(z * 0.01f) * 3; }

// A trough along +z over `length`: `along` rows of `across` - 1 quads.
inline std::shared_ptr<platform::MeshData> Trough(float length, int along, int across = 16) {
    auto m = std::make_shared<platform::MeshData>();
    for (int j = 0; j < along; ++j) {
        float z = length * j / (along - 1);
        for (int i = 0; i < across; ++i) {
            float u = static_cast<float>(i) / (across - 1) * 2 - 1;
            m->positions.push_back({u * 5 + RoadX(z), u * u * 1.5f, z});
        }
    }
    for (int j = 0; j + 1 < along; ++j)
        for (int i = 0; i + 1 < across; ++i) {
            auto a = static_cast<uint16_t>(j * across + i), b = static_cast<uint16_t>(a + 1),
                 c = static_cast<uint16_t>(a + across), d = static_cast<uint16_t>(c + 1);
            m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
        }
    m->RecalculateNormals();
    return m;
}

inline std::shared_ptr<platform::Material> Mat(platform::Color c, const char* shader = "Lit") {
    auto m = std::make_shared<platform::Material>("m", shader);
    m->SetColor("_Color", c);
    return m;
}

// CPU time of all threads, the driver's rasteriser threads included: steadier than wall time
// when other work shares the machine, and what a phone's battery pays.
inline double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A 540 x 960 GL context with no display (unless SDL_VIDEODRIVER says otherwise), its
// renderer and the UI components; false, with the reason printed, when GL is missing.
struct OffscreenGl {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Renderer> renderer;

    bool Open() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        window = platform::Window::Create(540, 960, "bench", false, &error);
        if (!window) {
            std::printf("no GL window: %s\n", error.c_str());
            return false;
        }
        renderer = platform::Renderer::Create(window.get());
        if (!renderer) return false;
        platform::RegisterUiComponents();
        return true;
    }
};

}  // namespace benchscene
