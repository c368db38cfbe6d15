/*
 * Renders small scenes into a test GL context and judges the captured frame by mean colours and
 * pixel counts instead of a stored picture, which leaves room for small differences between
 * drivers. The last test needs no renderer: it moves an Animator by hand and reads the animated
 * components. The current scene and the render settings are global, so the tests that set them put
 * them back at the end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlTestContext.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RegisterUiComponents.h"

using namespace platform;
using testing_gl::GlTestContext;

namespace {

TEST(UiRender, LevelSceneShowsSphereOverPlaneUnderTheChineseLabel) {
    // The renderer is used through this pointer below, so the test has to stop here if there is
    // none.
    ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
    RegisterUiComponents();
    Scene scene;
    Scene::SetCurrent(&scene);
    auto* cam = scene.CreateObject("Camera");
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    cam->transform().SetPosition({0, 6, -8});
    cam->transform().LookAt({0, 0, 0});
    scene.CreateObject("Sun")->AddComponent<Light>()->transform().LookAt({0.2f, -1, 0.3f});
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0.5f, 0.5f, 0.5f, 1};
    // The camera is 10 units from the origin, sqrt(6^2 + 8^2), and the ball is a little nearer, so
    // fog starting at 12 leaves the ball's colour alone.
    RenderSettings::fogStartDistance = 12;
    RenderSettings::fogEndDistance = 25;
    auto add = [&](std::shared_ptr<MeshData> mesh, Color c, Vec3 p, Vec3 s) {
        auto* g = scene.CreateObject("M");
        g->AddComponent<MeshFilter>()->mesh = mesh;
        auto m = std::make_shared<Material>("m");
        m->SetColor("_Color", c);
        g->AddComponent<MeshRenderer>()->SetMaterial(m);
        g->transform().SetPosition(p);
        g->transform().SetLocalScale(s);
    };
    add(Meshes::Plane(), {0, 0, 1, 1}, {0, 0, 0}, {3, 1, 3});
    add(Meshes::Sphere(), {1, 0, 0, 1}, {0, 1.5f, 0}, {2, 2, 2});

    auto* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* labelObj = scene.CreateObject("Level", canvas);
    auto* rt = labelObj->AddComponent<RectTransform>();
    // Hung from the middle of the top edge by its own top edge: the label begins 80 units below
    // the top of the screen and ends at 240.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, -80};
    rt->sizeDelta = {800, 160};
    auto* label = labelObj->AddComponent<Label>();
    label->text = "关卡 12";
    label->fontSize = 120;
    label->color = {1, 1, 1, 1};

    GlTestContext::Get().renderer()->Render(scene);
    GlTestContext::Get().Save("level_scene");
    auto f = GlTestContext::Get().Capture();
    Vec3 ball = cam->GetComponent<Camera>()->WorldToScreenPoint({0, 1.5f, 0});
    // Mean takes fractions of the frame, so the projected pixel position is divided by the frame
    // size. The patch is 4 percent wide and high, around the ball's centre.
    Color c = f.Mean(ball.x / f.w - 0.02f, ball.y / f.h - 0.02f, ball.x / f.w + 0.02f,
                     ball.y / f.h + 0.02f);
    // Red must win over the blue plane behind the ball, which shows that the depth order is right.
    EXPECT_GT(c.x, 0.5f);
    EXPECT_LT(c.z, 0.3f);
    Color plane = f.Mean(0.3f, 0.05f, 0.7f, 0.15f);
    EXPECT_GT(plane.z, 0.5f);
    // Label band at the top (black sky behind it): white glyph pixels, and not a filled box.
    int white = 0, total = 0;
    // Row 0 is the bottom of the frame. These rows lie 120 to 220 units of 1920 below the top,
    // inside the label's band of 80 to 240, and the columns are the middle half of the width.
    for (int y = static_cast<int>(f.h * (1 - 120.0f / 1920));
         y > static_cast<int>(f.h * (1 - 220.0f / 1920)); --y)
        for (int x = f.w / 4; x < 3 * f.w / 4; ++x, ++total)
            white += f.At(x, y)[0] > 180 && f.At(x, y)[2] > 180;
    // Glyphs must cover more than 2 percent of the area, and less than half of it, which a solid
    // block would exceed.
    EXPECT_GT(white, total / 50);
    EXPECT_LT(white, total / 2);
    label->text = "";
    GlTestContext::Get().renderer()->Render(scene);
    auto empty = GlTestContext::Get().Capture();
    // The same pixels are counted again after the text has changed, to show that the white came
    // from the label and not from the scene.
    int whiteAfter = 0;
    for (int y = static_cast<int>(f.h * (1 - 120.0f / 1920));
         y > static_cast<int>(f.h * (1 - 220.0f / 1920)); --y)
        for (int x = f.w / 4; x < 3 * f.w / 4; ++x)
            whiteAfter += empty.At(x, y)[0] > 180 && empty.At(x, y)[2] > 180;
    EXPECT_EQ(whiteAfter, 0);
    scene.Clear();
    Scene::SetCurrent(nullptr);
    // The fog set above would otherwise colour whatever is rendered next in this process.
    RenderSettings::Reset();
}

TEST(UiRender, ImageAlphaBlendsOverTheFrame) {
    ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
    Scene scene;
    Scene::SetCurrent(&scene);
    scene.CreateObject("Camera")->AddComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    auto* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* g = scene.CreateObject("Fade", canvas);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    g->AddComponent<Image>()->color = {1, 0, 0, 0.5f};
    GlTestContext::Get().renderer()->Render(scene);
    Color c = GlTestContext::Get().Capture().Mean(0.4f, 0.4f, 0.6f, 0.6f);
    // Red at alpha 0.5 over blue leaves half of each: 1 * 0.5 for red and 1 * (1 - 0.5) for blue.
    EXPECT_NEAR(c.x, 0.5f, 0.05f);
    EXPECT_NEAR(c.z, 0.5f, 0.05f);
    scene.Clear();
    Scene::SetCurrent(nullptr);
}

TEST(UiAnimator, PlaysNamedStatesThroughTheirKeys) {
    Scene scene;
    auto* g = scene.CreateObject("Banner");
    auto* rt = g->AddComponent<RectTransform>();
    auto* img = g->AddComponent<Image>();
    auto* anim = g->AddComponent<Animator>();
    // Each key starts with its time. Position and alpha run over the whole second, while scale is
    // done at 0.5 s.
    anim->AddState("Start", AnimationClip::FromJson(nlohmann::json::parse(R"({
        "length": 1, "tracks": [ { "path": "", "position": [[0, 0, -100], [1, 0, 100]],
                                   "scale": [[0, 0, 0, 1], [0.5, 1, 1, 1]], "alpha": [[0, 0], [1, 1]] } ] })")));
    anim->Play("Start");
    // Play applies the first keys at once, before any step.
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -100);
    anim->speed = 2;
    // 0.125 s at speed 2 is 0.25 s of clip time: y is -100 + 200 * 0.25 = -50, scale is 0.25 / 0.5
    // = 0.5 and alpha is 0.25.
    anim->Step(0.125f);  // a quarter of the clip at double speed
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, -50);
    EXPECT_FLOAT_EQ(g->transform().localScale().x, 0.5f);
    EXPECT_FLOAT_EQ(img->color.w, 0.25f);
    // Two more seconds of clip time run past the end; the clip stops and holds its last keys.
    anim->Step(1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 100);
    // An unknown name is ignored and the current state stays.
    anim->Play("Missing");
    EXPECT_EQ(anim->currentState(), "Start");
    // The alpha keys go backwards in time, from 1 to 0, and the clip must be refused when it is
    // read, not when it is played.
    EXPECT_THROW(
        AnimationClip::FromJson(nlohmann::json::parse(R"({"tracks":[{"alpha":[[1,0],[0,1]]}]})")),
        std::exception);
}

}  // namespace
