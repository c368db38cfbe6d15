// Instancing a prefab of 200 objects (a level-sized tree of nested ball prefabs with
// references): median and 95th percentile per instance. Goal: under 2 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/assets/Assets.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Scene.h"

using namespace platform;

namespace {
// A small component with an integer, a float, a vector and a pointer to another component, so that
// instancing has different kinds of field to fill in.
class Marker : public ComponentT<Marker> {
public:
    static constexpr const char* kTypeName = "Marker";
    int number = 0;
    float radius = 0;
    Vec3 offset;
    Marker* peer = nullptr;
    // These names are the keys used in the JSON below, both in the component entries and in the
    // overrides. Renaming one here means renaming it there.
    void Reflect(FieldVisitor& v) override {
        v("number", number);
        v("radius", radius);
        v("offset", offset);
        v("peer", peer);
    }
};
}  // namespace

int main() {
    // The prefabs name this component by its type string, so it is registered before the first one
    // is instantiated.
    ComponentRegistry::Register<Marker>();
    auto dir = std::filesystem::temp_directory_path() / "tumblix-bench-prefab";
    std::filesystem::create_directories(dir / "Prefabs");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(dir / "Prefabs/Ball.json")
        << R"({ "name": "Ball", "components": [ { "type": "Marker", "number": 2, "radius": 0.5 } ],
               "children": [ { "name": "Label", "transform": { "position": [0, 0, -0.5] },
                               "components": [ { "type": "Marker", "peer": "@#Marker" } ] } ] })";
    // 1 root + 99 balls of 2 objects + 1 road = 200 objects.
    nlohmann::json level = {{"name", "Level"}, {"children", nlohmann::json::array()}};
    level["children"].push_back({{"name", "Road"}, {"components", {{{"type", "Marker"}}}}});
    // Each ball gets its own name, position and number, so no two instances are alike. Ball 98
    // sits at (3, 0.5, 294) with number 1 << 10 = 1024.
    for (int i = 0; i < 99; ++i)
        level["children"].push_back(
            {{"prefab", "Prefabs/Ball"},
             {"name", "B" + std::to_string(i)},
             {"transform", {{"position", {i % 5, 0.5, i * 3}}}},
             {"overrides", {{"", {{"components", {{"Marker", {{"number", 1 << (i % 11)}}}}}}}}}});
    std::ofstream(dir / "Prefabs/Level.json") << level.dump();
    // Prefab paths are given relative to this folder and without the extension, so it is set
    // before Instantiate.
    Assets::SetRoot(dir);

    Scene scene;
    std::vector<double> ms;
    int objects = 0;
    for (int i = 0; i < 300; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        GameObject* g = Prefab::Instantiate("Prefabs/Level", nullptr, &scene);
        auto t1 = std::chrono::steady_clock::now();
        if (!g) return 1;
        if (i == 0) {
            // The counting is a side effect; the returned value is true for every object.
            g->VisitTree(true, [&](const GameObject&) { return ++objects > 0; });
            continue;  // the first run parses and expands; later ones use the cache
        }
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Destroyed outside the timed span, and before the next run, so the scene does not grow
        // from sample to sample.
        scene.DestroyImmediate(g);
    }
    std::sort(ms.begin(), ms.end());
    // With 299 samples the median is entry 149 and the 95th percentile entry 284. Multiplying
    // before dividing matters, as 95 / 100 alone is 0 in integers.
    std::printf("prefab instancing: %d objects, median %.3f ms, p95 %.3f ms (goal < 2 ms): %s\n",
                objects, ms[ms.size() / 2], ms[ms.size() * 95 / 100],
                ms[ms.size() / 2] < 2.0 ? "met" : "missed");
    std::filesystem::remove_all(dir);
    return 0;
}
