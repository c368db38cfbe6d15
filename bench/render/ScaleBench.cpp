// The cost of more: frame time and CPU per frame as the balls in view (50, 100, 300) and the
// road's length (300 to 2,400 units) grow, on the offscreen GL context at 540 x 960 with the
// game's preset (2048 shadow texels over 120 units, no multisampling), fog and ball labels.
// Each step prints how much more work it draws and how much more it costs (for the balls,
// the frame above the same scene without them); a step whose cost grows faster than its work
// is flagged. The CPU time is that of all threads
// (the driver's rasteriser threads included): steadier than wall time on a shared machine,
// and what a phone's battery pays. LP_NUM_THREADS is passed to the driver as given;
// BENCH_FRAMES changes the 60 measured frames per case and round.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "BenchScene.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Window.h"
#include "platform/ui/RegisterUiComponents.h"

using namespace platform;

namespace {

int gFrames = 60;

using benchscene::Mat;
using benchscene::ProcessCpuMs;
using benchscene::RoadX;

// 20 rows of 15 quads per 12 units: 50 triangles per unit of length.
std::shared_ptr<MeshData> Road(float length) {
    return benchscene::Trough(length, static_cast<int>(length / 12 * 20) + 1);
}

struct Figures {
    double median = 0, cpu = 0;
    int triangles = 0;
};

// A level-like scene: the road, the sea, and the balls on the road ahead of the camera, all
// of them in view and nearer than the fog's end.
struct World {
    Scene scene;
    Camera* cam = nullptr;
    float cameraZ = 0;

    World(float roadLength, int balls) {
        Scene::SetCurrent(&scene);
        auto* camObj = scene.CreateObject("Camera");
        camObj->tag = "MainCamera";
        cam = camObj->AddComponent<Camera>();
        cam->fieldOfView = 60;
        cam->farClipPlane = 400;
        cam->backgroundColor = {0.6f, 0.8f, 0.95f, 1};
        scene.CreateObject("Sun")->AddComponent<Light>()->transform().LookAt({0.3f, -1, 0.5f});
        RenderSettings::fog = true;
        RenderSettings::fogColor = cam->backgroundColor;
        RenderSettings::fogStartDistance = 40;
        RenderSettings::fogEndDistance = 140;

        auto add = [&](const char* name, std::shared_ptr<MeshData> mesh,
                       std::shared_ptr<Material> mat, Vec3 p, Vec3 s) {
            auto* g = scene.CreateObject(name);
            g->AddComponent<MeshFilter>()->mesh = std::move(mesh);
            g->AddComponent<MeshRenderer>()->SetMaterial(std::move(mat));
            g->transform().SetPosition(p);
            g->transform().SetLocalScale(s);
            return g;
        };
        add("Road", Road(roadLength), Mat({0.9f, 0.9f, 0.95f, 1}), {0, 0, 0}, {1, 1, 1})
            ->GetComponent<MeshRenderer>()
            ->allowLod = false;
        add("Sea", Meshes::Plane(), Mat({0.1f, 0.4f, 0.8f, 1}), {0, -3, roadLength / 2},
            {300, 1, 300})
            ->GetComponent<MeshRenderer>()
            ->castShadows = false;

        // The camera looks along the road from its middle; the balls fill the 6 to 60 units
        // ahead of it, across the road's width.
        cameraZ = roadLength / 2;
        auto ball = Meshes::Sphere(24, 11);
        std::vector<std::shared_ptr<Material>> colours;
        for (int i = 0; i < 12; ++i)
            colours.push_back(Mat({0.3f + 0.05f * i, 0.9f - 0.06f * i, 0.3f, 1}));
        for (int i = 0; i < balls; ++i) {
            float z = cameraZ + 6 + 54.0f * i / balls;
            float x = RoadX(z) + ((i * 37) % 9 - 4) * 0.9f;
            auto* b = add("Ball", ball, colours[i % 12], {x, 0.9f, z}, {1.2f, 1.2f, 1.2f});
            auto* label = scene.CreateObject("Number", b);
            label->transform().SetLocalPosition({0, 0, -0.51f});
            auto* t = label->AddComponent<TextMesh>();
            t->text = std::to_string(2 << (i % 12));
            t->characterSize = 0.4f;
            t->fontSize = 48;
        }
    }

    Figures Measure(Renderer& r) {
        Scene::SetCurrent(&scene);
        auto frame = [&](int f) {
            // A little sway, so the shadow box and the parts in view change as in play.
            float z = cameraZ - 14 + std::sin(f * 0.05f) * 1.5f;
            cam->transform().SetPosition({RoadX(z) + std::sin(f * 0.03f), 8, z});
            cam->transform().LookAt({RoadX(z + 24), 0, z + 24});
            r.Render(scene);
            glFinish();
        };
        for (int f = 0; f < 20; ++f) frame(f);  // uploads, glyphs, coarse meshes
        std::vector<double> ms;
        long triangles = 0;
        double cpu0 = ProcessCpuMs();
        for (int f = 0; f < gFrames; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            frame(f);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            triangles += r.stats().triangles;
        }
        Figures out;
        out.cpu = (ProcessCpuMs() - cpu0) / gFrames;
        std::sort(ms.begin(), ms.end());
        out.median = ms[ms.size() / 2];
        out.triangles = static_cast<int>(triangles / gFrames);
        return out;
    }
};

struct Case {
    float roadLength;
    int balls;
    double work;  // what the step adds: balls in view, or road triangles
};

// Every case of a sweep is measured in turn, three rounds over, and each keeps its lowest
// figures: other work on the machine only ever adds time, and taking turns spreads a busy
// spell over all the cases rather than one.
std::vector<Figures> MeasureRounds(Renderer& r, const std::vector<Case>& cases) {
    std::vector<std::unique_ptr<World>> worlds;
    for (const Case& c : cases) worlds.push_back(std::make_unique<World>(c.roadLength, c.balls));
    std::vector<Figures> best(cases.size());
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            Figures f = worlds[i]->Measure(r);
            if (round == 0 || f.median < best[i].median) best[i].median = f.median;
            if (round == 0 || f.cpu < best[i].cpu) best[i].cpu = f.cpu;
            best[i].triangles = f.triangles;
        }
    return best;
}

// Prints one sweep and returns whether every step's cost grew no faster than its work. With
// a baseline (the first case) the cost is what the frame costs above it: the balls' share.
bool Sweep(Renderer& r, const char* title, const char* unit, const std::vector<Case>& cases,
           bool firstIsBaseline) {
    std::printf("%s\n", title);
    std::vector<Figures> all = MeasureRounds(r, cases);
    Figures base;
    size_t from = 0;
    if (firstIsBaseline) {
        base = all[0];
        from = 1;
        std::printf("  road %5.0f units, %3d balls: median %6.2f ms  cpu %6.2f ms/frame  %6d "
                    "triangles drawn (the baseline)\n",
                    cases[0].roadLength, cases[0].balls, base.median, base.cpu, base.triangles);
    }
    bool ok = true;
    for (size_t i = from; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Figures f = all[i];
        f.median -= base.median;
        f.cpu -= base.cpu;
        all[i] = f;
        std::printf("  road %5.0f units, %3d balls: %s %6.2f ms  cpu %6.2f ms/frame  %6d "
                    "triangles drawn",
                    c.roadLength, c.balls, firstIsBaseline ? "added " : "median", f.median, f.cpu,
                    f.triangles);
        if (i > from) {
            const Case& p = cases[i - 1];
            double workGrowth = c.work / p.work;
            // Frame time and CPU each: the cost may grow by at most as much as the work.
            auto growth = [](double now, double before) {
                return before > 0.01 ? now / before : (now > 0.01 ? 1e9 : 1.0);
            };
            double timeGrowth = growth(f.median, all[i - 1].median),
                   cpuGrowth = growth(f.cpu, all[i - 1].cpu);
            bool stepOk = timeGrowth <= workGrowth && cpuGrowth <= workGrowth;
            ok = ok && stepOk;
            std::printf("  | %.1fx the %s: %.2fx the time, %.2fx the cpu%s", workGrowth, unit,
                        timeGrowth, cpuGrowth, stepOk ? "" : "  FASTER THAN THE WORK");
        }
        std::printf("\n");
    }
    return ok;
}

}  // namespace

int main() {
    if (const char* e = std::getenv("BENCH_FRAMES")) gFrames = std::max(10, std::atoi(e));
    benchscene::OffscreenGl gl;
    if (!gl.Open()) return 1;
    std::unique_ptr<Renderer>& renderer = gl.renderer;
    // What the game picks for a 540 x 960 window.
    QualitySettings::SetPresets({{"Game", 2048, 1, 1.0f, 120.0f}}, 0);
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("cost of more, 540x960, %d frames per case, LP_NUM_THREADS=%s\n", gFrames,
                threads ? threads : "(driver default)");

    // The balls' share: the frame above the same road and sea without balls.
    bool balls = Sweep(*renderer, "balls in view (cost above the empty road)", "balls",
                       {{600, 0, 0}, {600, 50, 50}, {600, 100, 100}, {600, 300, 300}}, true);
    // 50 triangles per unit of road: the work is the road's triangles.
    bool road = Sweep(*renderer, "road length", "road",
                      {{300, 50, 300}, {600, 50, 600}, {1200, 50, 1200}, {2400, 50, 2400}}, false);
    std::printf("growth no faster than the work: balls %s, road %s\n", balls ? "met" : "missed",
                road ? "met" : "missed");
    return 0;
}
