// Frame time of a level-like scene on the offscreen GL context: a 30,000-triangle road,
// 300 numbered balls, two sea planes, fog, 1024 shadows and the HUD, at 540 x 960.
// Prints median and 95th percentile over 300 frames with culling and level of detail, and
// the same scene with frustum and fog culling, level of detail and the text size cut-off
// turned off ("naive"), with their ratio. BENCH_PRESET="shadowSize,msaa[,renderScale]"
// overrides the preset; BENCH_FLUSH the triangles between flushes; BENCH_NOCACHE draws the
// road's shadow every frame; BENCH_FRAMES changes the 300 frames (the camera covers the same
// road); BENCH_SKIP leaves parts out to see what each costs (r road, c road's shadow, s sea,
// b balls, C balls' shadows, l ball labels, h HUD); BENCH_SHOT="file.png" saves the last
// measured frame.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RegisterUiComponents.h"

using namespace platform;

namespace {

// Builds one scene in main and drives it through Run three times: once with the result thrown
// away, once tuned and once naive. Each Run sends the camera down the same stretch of road and
// returns a Result, so the two measured runs can be compared. The switches that tell them apart
// sit on the shared renderer, the static RenderSettings and the camera and are not put back, so
// the naive run has to come last.
constexpr float kRoadLength = 600;

using benchscene::Mat;
using benchscene::ProcessCpuMs;

// A gently curving trough of 30,000 triangles along +z.
std::shared_ptr<MeshData> Road() { return benchscene::Trough(kRoadLength, 1000); }

// Times are milliseconds per frame. triangles, drawCalls and impostors are averages per frame,
// rounded down, while stillDraws is the total over the run.
struct Result {
    double median, p95, cpu, submit;
    int triangles, drawCalls, stillDraws, impostors;
};

// Run divides by this and indexes the sorted times by their number, so it must be positive and
// settled before the first Run.
int gFrames = 300;

Result Run(Renderer& r, Scene& scene, Camera& cam) {
    std::vector<double> ms;
    long tris = 0, draws = 0, impostors = 0;
    int stillDraws = 0;
    double submit = 0;
    double cpu0 = ProcessCpuMs();
    for (int f = 0; f < gFrames; ++f) {
        // z starts at 20 and stops short of 470 whatever the frame count: 300 frames step 1.5
        // units and end at 468.5, 10 frames step 45 and end at 425.
        float z = 20 + f * (450.0f / gFrames);
        cam.transform().SetPosition({0, 8, z - 14});
        cam.transform().LookAt({0, 0, z + 10});
        auto t0 = std::chrono::steady_clock::now();
        r.Render(scene);
        auto submitted = std::chrono::steady_clock::now();
        // Blocks until the GL commands are done, so t1 - t0 holds the drawing as well as the
        // queueing. submitted is read before it, which leaves the Render call alone in submit.
        glFinish();
        auto t1 = std::chrono::steady_clock::now();
        submit += std::chrono::duration<double, std::milli>(submitted - t0).count();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        tris += r.stats().triangles;
        stillDraws += r.stats().stillCasterDraws;
        draws += r.stats().drawCalls;
        impostors += r.stats().impostorDraws;
    }
    double cpu = (ProcessCpuMs() - cpu0) / gFrames;
    std::sort(ms.begin(), ms.end());
    Result res{};
    res.median = ms[ms.size() / 2];
    // Multiplying before dividing keeps the fraction: 300 frames read entry 285, and the minimum
    // of 10 reads entry 9, the slowest frame.
    res.p95 = ms[ms.size() * 95 / 100];
    res.cpu = cpu;
    res.submit = submit / gFrames;
    res.triangles = static_cast<int>(tris / gFrames);
    res.drawCalls = static_cast<int>(draws / gFrames);
    res.stillDraws = stillDraws;
    res.impostors = static_cast<int>(impostors / gFrames);
    return res;
}

}  // namespace

int main() {
    // Declared first so that it is destroyed last: the scene, meshes and materials below go while
    // this object still exists.
    benchscene::OffscreenGl gl;
    if (!gl.Open()) return 1;
    std::unique_ptr<Renderer>& renderer = gl.renderer;
    QualitySettings::SetActivePreset("Medium");  // 1024 shadow map
    if (const char* e = std::getenv("BENCH_PRESET")) {
        int s = 0, m = 0;
        float scale = 1;
        // Fields missing from the text keep their defaults, so "2048,1" leaves the scale at 1.
        std::sscanf(e, "%d,%d,%f", &s, &m, &scale);
        QualitySettings::SetPresets({{"Custom", s, m, scale, 80.0f}}, 0);
    }
    if (const char* e = std::getenv("BENCH_FRAMES")) gFrames = std::max(10, std::atoi(e));
    if (const char* e = std::getenv("BENCH_FLUSH")) renderer->flushTriangles = std::atoi(e);
    // Only the variable's presence counts: BENCH_NOCACHE=0 turns the cache off too.
    if (std::getenv("BENCH_NOCACHE")) renderer->cacheStillShadows = false;

    Scene scene;
    Scene::SetCurrent(&scene);
    auto* camObj = scene.CreateObject("Camera");
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 60;
    cam->farClipPlane = 400;
    cam->backgroundColor = {0.6f, 0.8f, 0.95f, 1};
    scene.CreateObject("Sun")->AddComponent<Light>()->transform().LookAt({0.3f, -1, 0.5f});
    RenderSettings::fog = true;
    RenderSettings::fogColor = cam->backgroundColor;
    RenderSettings::fogStartDistance = 40;
    RenderSettings::fogEndDistance = 140;

    // The shared pointers come in by value and are moved on, so a caller passing a named one keeps
    // its own share: one ball mesh serves all 300 balls. The object is returned so that callers
    // can adjust its renderer.
    auto add = [&](const char* name, std::shared_ptr<MeshData> mesh, std::shared_ptr<Material> mat,
                   Vec3 p, Vec3 s) {
        auto* g = scene.CreateObject(name);
        g->AddComponent<MeshFilter>()->mesh = std::move(mesh);
        auto* mr = g->AddComponent<MeshRenderer>();
        mr->SetMaterial(std::move(mat));
        g->transform().SetPosition(p);
        g->transform().SetLocalScale(s);
        return g;
    };
    const char* skipEnv = std::getenv("BENCH_SKIP");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // The letters are case-sensitive: "cC" drops both the road's shadow and the balls'.
    std::string skip = skipEnv ? skipEnv : "";
    auto skipped = [&](char c) { return skip.find(c) != std::string::npos; };
    if (!skipped('r')) {
        // Marked as the game's road, the sea below with its waves and a sky behind.
        auto roadMat = Mat({0.9f, 0.9f, 0.95f, 1});
        roadMat->marks.on = true;
        auto* road = add("Road", Road(), roadMat, {0, 0, 0}, {1, 1, 1})
                         ->GetComponent<MeshRenderer>();
        road->allowLod = false;
        road->castShadows = !skipped('c');
    }
    auto sea = Mat({0.1f, 0.4f, 0.8f, 1});
    sea->waves.on = true;
    cam->sky = Mat({0.1f, 0.4f, 0.85f, 1}, "Unlit");
    if (!skipped('s'))
        add("MainSea", Meshes::Plane(), sea, {0, -3, 150}, {60, 1, 60})
            ->GetComponent<MeshRenderer>()
            ->castShadows = false;
    if (!skipped('s'))
        add("SubSea", Meshes::Plane(), sea, {0, -3, 750}, {60, 1, 60})
            ->GetComponent<MeshRenderer>()
            ->castShadows = false;
    auto ball = Meshes::Sphere(24, 11);  // 480 triangles
    std::vector<std::shared_ptr<Material>> colours;
    for (int i = 0; i < 12; ++i)
        colours.push_back(Mat({0.3f + 0.05f * i, 0.9f - 0.06f * i, 0.3f, 1}));
    for (int i = 0; i < (skipped('b') ? 0 : 300); ++i) {
        float z = 10 + i * (kRoadLength - 20) / 300.0f;
        // 37 leaves 2 when divided by 7, so i = 0, 1, 2, 3 gives offsets -3, -1, 1, 3, and all
        // seven are used before one repeats. Scaled by 1.2 they span -3.6 to 3.6 around the sine.
        float x = std::sin(z * 0.01f) * 3 + ((i * 37) % 7 - 3) * 1.2f;
        auto* b = add("Ball", ball, colours[i % 12], {x, 1.0f, z}, {1.2f, 1.2f, 1.2f});
        b->GetComponent<MeshRenderer>()->castShadows = !skipped('C');
        if (skipped('l')) continue;
        auto* label = scene.CreateObject("Number", b);
        label->transform().SetLocalPosition({0, 0, -0.51f});
        auto* t = label->AddComponent<TextMesh>();
        // The same i % 12 picks the material, so equal numbers share a colour: 2 << 0 is 2 and 2
        // << 11 is 4096.
        t->text = std::to_string(2 << (i % 12));
        t->characterSize = 0.4f;
        t->fontSize = 48;
    }
    if (!skipped('h')) {
        auto* canvas = scene.CreateObject("Hud");
        canvas->AddComponent<Canvas>();
        auto* level = scene.CreateObject("Level", canvas);
        auto* rt = level->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->anchoredPosition = {0, -120};
        rt->sizeDelta = {800, 140};
        level->AddComponent<Label>()->text = "关卡 12";
        for (int i = 0; i < 4; ++i) {
            auto* icon = scene.CreateObject("Icon", canvas);
            auto* irt = icon->AddComponent<RectTransform>();
            irt->anchorMin = irt->anchorMax = {0, 0};
            irt->anchoredPosition = {150.0f + 260 * i, 150};
            irt->sizeDelta = {180, 180};
            icon->AddComponent<Image>()->color = {1, 1, 1, 0.8f};
        }
    }

    Run(*renderer, scene, *cam);  // warm caches: uploads, glyphs, coarse meshes
    Result tuned = Run(*renderer, scene, *cam);
    // Taken between the two measured runs, so the picture shows the tuned run's last frame; after
    // the next lines the settings are different.
    if (const char* shot = std::getenv("BENCH_SHOT")) renderer->SaveScreenshot(shot);
    renderer->lodPixels1 = 0;
    renderer->minTextPixels = 0;
    renderer->flushTriangles = 0;
    renderer->cacheStillShadows = false;
    RenderSettings::cullFogged = false;
    // The first frame has the camera at z = 6, so at 2,000 the far plane lies beyond the whole
    // 600-unit road; at 400 it cut off the far end.
    cam->farClipPlane = 2000;
    Result naive = Run(*renderer, scene, *cam);

    std::printf("level frame, 540x960, %d frames\n", gFrames);
    std::printf(
        "  culled + lod : median %.2f ms  p95 %.2f ms  cpu %.2f ms  submit %.2f ms  %d triangles  "
        "%d draw calls  %d balls as impostors  road shadow redrawn in %d of %d frames\n",
        tuned.median, tuned.p95, tuned.cpu, tuned.submit, tuned.triangles, tuned.drawCalls,
        tuned.impostors, tuned.stillDraws, gFrames);
    std::printf(
        "  naive        : median %.2f ms  p95 %.2f ms  cpu %.2f ms  submit %.2f ms  %d triangles  "
        "%d draw calls\n",
        naive.median, naive.p95, naive.cpu, naive.submit, naive.triangles, naive.drawCalls);
    // The ratio compares medians: 24 ms against 6 ms prints 4.00x. A missed goal changes only the
    // printed word, not the exit code.
    std::printf("  speed-up     : %.2fx (goal: median <= 8 ms, p95 <= 12 ms: %s)\n",
                naive.median / tuned.median,
                tuned.median <= 8 && tuned.p95 <= 12 ? "met" : "not met");
    return 0;
}
