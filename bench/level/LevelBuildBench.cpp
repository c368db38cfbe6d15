// What loading a level costs before its first frame: each of the 30 shipped levels built
// from its prefab, added to the scene and started as the scene controller does (the road
// generated, its colliders and their trees built). Prints per level the median of five
// builds, and the median, slowest and total over the levels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "game/GameRegistry.h"
#include "game/GameTestFixture.h"

using Clock = std::chrono::steady_clock;

int main() {
    gametest::GameTestFixture f;
    tumblix::RegisterAllGameComponents();
    std::vector<double> perLevel;
    for (int n = 1; n <= 30; ++n) {
        const std::string path = "Prefabs/Levels/Level" + std::to_string(n);
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run) {
            platform::PhysicsWorld::Get().Reset();
            auto t0 = Clock::now();
            std::string error;
            auto tree = platform::Prefab::Build(path, &error);
            if (!tree) {
                std::printf("%s: cannot be built: %s\n", path.c_str(), error.c_str());
                return 1;
            }
            f.level = f.scene.Add(std::move(tree));
            f.Start();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            f.manager = nullptr;
            f.scene.DestroyImmediate(f.level);
        }
        std::sort(ms.begin(), ms.end());
        perLevel.push_back(ms[ms.size() / 2]);
        std::printf("level %2d: %.1f ms\n", n, perLevel.back());
    }
    double total = 0;
    for (double v : perLevel) total += v;
    std::vector<double> sorted = perLevel;
    std::sort(sorted.begin(), sorted.end());
    std::printf("level build: median %.1f ms, slowest %.1f ms, all 30 levels %.0f ms\n",
                sorted[sorted.size() / 2], sorted.back(), total);
    return 0;
}
