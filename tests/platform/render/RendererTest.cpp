#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlTestContext.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Screen.h"
#include "platform/render/TextMesh.h"

using namespace platform;
using testing_gl::GlTestContext;

namespace {

class RenderScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
        Scene::SetCurrent(&scene);
        RenderSettings::Reset();
        RenderSettings::ambientLight = {0.35f, 0.35f, 0.35f, 1};
        auto* camObj = scene.CreateObject("Camera");
        camObj->tag = "MainCamera";
        camera = camObj->AddComponent<Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
        // Looking down at the origin from above and behind.
        camObj->transform().SetPosition({0, 6, -8});
        camObj->transform().LookAt({0, 0, 0});
        auto* lightObj = scene.CreateObject("Sun");
        light = lightObj->AddComponent<Light>();
        lightObj->transform().SetRotation(LookRotation({0, -1, 0.0001f}, Vec3::Forward()));
        savedPresets = QualitySettings::presets();
        savedPreset = QualitySettings::activePresetIndex();
    }
    void TearDown() override {
        QualitySettings::SetPresets(savedPresets, savedPreset);
        scene.Clear();
        Scene::SetCurrent(nullptr);
        RenderSettings::Reset();
    }
    GameObject* AddMesh(const std::string& name, std::shared_ptr<MeshData> mesh, Color color,
                        Vec3 pos, Vec3 scale = {1, 1, 1}, bool transparent = false) {
        auto* g = scene.CreateObject(name);
        g->AddComponent<MeshFilter>()->mesh = std::move(mesh);
        auto m = std::make_shared<Material>(name, "Lit");
        m->SetColor("_BaseColor", color);
        m->transparent = transparent;
        g->AddComponent<MeshRenderer>()->SetMaterial(m);
        g->transform().SetPosition(pos);
        g->transform().SetLocalScale(scale);
        return g;
    }
    testing_gl::Frame Draw(const std::string& name) {
        GlTestContext::Get().renderer()->Render(scene);
        GlTestContext::Get().Save(name);
        return GlTestContext::Get().Capture();
    }
    // Screen fraction of a world point.
    Vec2 At(Vec3 p) {
        Vec3 s = camera->WorldToScreenPoint(p);
        return {s.x / Screen::width(), s.y / Screen::height()};
    }

    // A shadow box much smaller than the view, seen from behind the start of a long strip.
    void NearShadowsDownAStrip(float shadowDistance) {
        QualitySettings::SetPresets({{"Near", 1024, 1, 1.0f, shadowDistance}}, 0);
        camera->transform().SetPosition({0, 4, -12});
        camera->transform().LookAt({0, 0, 4});
        camera->farClipPlane = 200;
    }

    Scene scene;
    Camera* camera = nullptr;
    Light* light = nullptr;
    std::vector<RenderPreset> savedPresets;
    int savedPreset = 0;
};

TEST_F(RenderScene, RedSphereOverBluePlaneWithFogAndShadow) {
    AddMesh("Plane", Meshes::Plane(), {0, 0, 1, 1}, {0, 0, 0}, {3, 1, 3});
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {0, 1.5f, 0}, {2, 2, 2});
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0, 1, 0, 1};
    RenderSettings::fogStartDistance = 13;
    RenderSettings::fogEndDistance = 20;
    auto f = Draw("sphere_plane");
    ASSERT_GT(f.w, 0);

    Vec2 ball = At({0, 1.5f, 0});
    Color c = f.Mean(ball.x - 0.02f, ball.y - 0.02f, ball.x + 0.02f, ball.y + 0.02f);
    EXPECT_GT(c.x, 0.5f);
    EXPECT_LT(c.z, 0.2f);

    // Plane far from the ball, still near enough to be unfogged: blue.
    Vec2 lit = At({-2, 0, 2});
    Color plane = f.Mean(lit.x - 0.02f, lit.y - 0.01f, lit.x + 0.02f, lit.y + 0.01f);
    EXPECT_GT(plane.z, 0.5f);
    EXPECT_LT(plane.x, 0.2f);

    // Straight down from the ball the plane is in shadow: darker blue.
    Vec2 under = At({0, 0, -0.7f});
    Color shadow = f.Mean(under.x - 0.01f, under.y - 0.005f, under.x + 0.01f, under.y + 0.005f);
    Vec2 beside = At({2.5f, 0, -0.7f});
    Color open = f.Mean(beside.x - 0.01f, beside.y - 0.005f, beside.x + 0.01f, beside.y + 0.005f);
    EXPECT_LT(shadow.z, open.z * 0.8f) << shadow.z << " vs " << open.z;

    // The plane's far edge lies past the fog's end: pure fog colour.
    Vec2 far = At({0, 0, 14.5f});
    Color fogged = f.Mean(far.x - 0.02f, far.y - 0.003f, far.x + 0.02f, far.y + 0.003f);
    EXPECT_GT(fogged.y, 0.8f);
    EXPECT_LT(fogged.z, 0.25f);
}

TEST_F(RenderScene, TransparentMaterialBlendsWithWhatIsBehind) {
    RenderSettings::ambientLight = {1, 1, 1, 1};
    light->intensity = 0;
    AddMesh("Back", Meshes::Plane(), {0, 0, 1, 1}, {0, 0, 0}, {3, 1, 3});
    AddMesh("Glass", Meshes::Cube(), {1, 0, 0, 0.5f}, {0, 1, 0}, {2, 2, 2}, true);
    auto f = Draw("transparent");
    Vec2 p = At({0, 2.0f, -1});
    Color c = f.Mean(p.x - 0.01f, p.y - 0.01f, p.x + 0.01f, p.y + 0.01f);
    EXPECT_NEAR(c.x, 0.5f, 0.1f);
    EXPECT_NEAR(c.z, 0.5f, 0.1f);
}

TEST_F(RenderScene, MissingMaterialDrawsMagenta) {
    auto* g = scene.CreateObject("Broken");
    g->AddComponent<MeshFilter>()->mesh = Meshes::Cube();
    g->AddComponent<MeshRenderer>();
    g->transform().SetLocalScale({3, 3, 3});
    auto f = Draw("magenta");
    Color c = f.Mean(0.48f, 0.48f, 0.52f, 0.52f);
    EXPECT_GT(c.x, 0.9f);
    EXPECT_LT(c.y, 0.1f);
    EXPECT_GT(c.z, 0.9f);
}

TEST_F(RenderScene, MeshPastSixteenBitIndexRangeIsSkippedWithAnError) {
    auto big = std::make_shared<MeshData>();
    big->name = "Huge";
    big->positions.assign(MeshData::kMaxVertices + 1, Vec3{});
    big->indices = {0, 1, 2};
    AddMesh("Huge", big, {1, 1, 1, 1}, {0, 0, 0});
    int before = Log::Count(LogType::Error);
    Draw("huge");
    Draw("huge");
    EXPECT_EQ(Log::Count(LogType::Error), before + 1);
}

TEST_F(RenderScene, WorldTextDrawsGlyphPixels) {
    auto* g = scene.CreateObject("Label");
    auto* t = g->AddComponent<TextMesh>();
    t->text = "8";
    t->characterSize = 3;
    t->color = {1, 1, 1, 1};
    g->transform().SetPosition({0, 0, 0});
    g->transform().SetRotation(camera->transform().rotation());
    auto f = Draw("textmesh");
    int lit = 0;
    for (int y = f.h / 3; y < 2 * f.h / 3; ++y)
        for (int x = f.w / 3; x < 2 * f.w / 3; ++x) lit += f.At(x, y)[0] > 200;
    EXPECT_GT(lit, 50);
    t->text = "";
    auto empty = Draw("textmesh_empty");
    EXPECT_LT(empty.Mean(0.3f, 0.3f, 0.7f, 0.7f).x, 0.01f);
}

TEST_F(RenderScene, ManyWorldTextsDrawInOneBatchEachReadable) {
    std::vector<Vec3> places;
    for (int i = 0; i < 6; ++i) {
        auto* g = scene.CreateObject("Label");
        auto* t = g->AddComponent<TextMesh>();
        t->text = std::to_string(2 << i);
        t->characterSize = 1.2f;
        places.push_back({-3.0f + 1.2f * (i % 6), i % 2 ? 1.5f : -1.5f, 0});
        g->transform().SetPosition(places.back());
        g->transform().SetRotation(camera->transform().rotation());
    }
    auto f = Draw("texts");
    EXPECT_EQ(GlTestContext::Get().renderer()->stats().drawCalls, 1);
    for (Vec3 p : places) {
        Vec2 s = At(p);
        EXPECT_GT(f.Mean(s.x - 0.03f, s.y - 0.02f, s.x + 0.03f, s.y + 0.02f).x, 0.1f) << p.x;
    }
}

// A renderer type of its own (its own type slot) and one that shares MeshRenderer's.
class OutlinedRenderer : public ComponentT<OutlinedRenderer, MeshRenderer> {
public:
    static constexpr const char* kTypeName = "OutlinedRenderer";
};
class PlainSubRenderer : public MeshRenderer {};

TEST_F(RenderScene, RenderersAreFoundByTypeIncludingDerivedOnesAndDisabledOnesAreSkipped) {
    struct Case {
        const char* name;
        float x;
        Color color;
        MeshRenderer* (*add)(GameObject*);
        bool enabled;
    } cases[] = {
        {"Own",
         -2.4f,
         {1, 0, 0, 1},
         [](GameObject* g) -> MeshRenderer* { return g->AddComponent<OutlinedRenderer>(); },
         true},
        {"Sub",
         0.0f,
         {0, 1, 0, 1},
         [](GameObject* g) -> MeshRenderer* { return g->AddComponent<PlainSubRenderer>(); },
         true},
        {"Off",
         2.4f,
         {0, 0, 1, 1},
         [](GameObject* g) -> MeshRenderer* { return g->AddComponent<MeshRenderer>(); },
         false},
    };
    for (const Case& c : cases) {
        auto* g = scene.CreateObject(c.name);
        g->AddComponent<MeshFilter>()->mesh = Meshes::Cube();
        auto m = std::make_shared<Material>(c.name, "Unlit");
        m->SetColor("_Color", c.color);
        MeshRenderer* r = c.add(g);
        r->SetMaterial(m);
        r->SetEnabled(c.enabled);
        g->transform().SetPosition({c.x, 0, 0});
        g->transform().SetLocalScale({1.6f, 1.6f, 1.6f});
    }
    // The second frame finds the renderers through what the first learnt of their types.
    for (int frame = 0; frame < 2; ++frame) {
        auto f = Draw("renderer_types");
        for (const Case& c : cases) {
            Vec2 p = At({c.x, 0, 0});
            Color got = f.Mean(p.x - 0.02f, p.y - 0.02f, p.x + 0.02f, p.y + 0.02f);
            Color want = c.enabled ? c.color : Color{0, 0, 0, 1};
            EXPECT_NEAR(got.x, want.x, 0.05f) << c.name << " frame " << frame;
            EXPECT_NEAR(got.y, want.y, 0.05f) << c.name << " frame " << frame;
            EXPECT_NEAR(got.z, want.z, 0.05f) << c.name << " frame " << frame;
        }
    }
}

TEST_F(RenderScene, DistantDetailedMeshesDrawCoarserAndHiddenOnesAreCulled) {
    auto sphere = Meshes::Sphere(24, 16);
    AddMesh("Near", sphere, {1, 0, 0, 1}, {0, 0, 0}, {4, 4, 4});
    AddMesh("Far", sphere, {1, 0, 0, 1}, {0, -30, 40});
    AddMesh("Behind", sphere, {1, 0, 0, 1}, {0, 6, -30});
    Draw("lod");
    const auto& s = GlTestContext::Get().renderer()->stats();
    EXPECT_EQ(s.culled, 1);
    EXPECT_EQ(s.lodDraws, 1);
}

TEST_F(RenderScene, PostProcessingSwitchesOnAndOff) {
    RenderSettings::ambientLight = {1, 1, 1, 1};
    light->intensity = 0;
    camera->backgroundColor = {0.8f, 0.8f, 0.8f, 1};
    AddMesh("Wall", Meshes::Cube(), {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0}, {4, 4, 4});
    auto plain = Draw("post_off");
    camera->postProcessing = true;
    auto post = Draw("post_on");
    camera->postProcessing = false;
    auto again = Draw("post_off_again");
    // The vignette darkens the corners only, and goes away again.
    EXPECT_LT(post.Mean(0, 0, 0.05f, 0.05f).x, plain.Mean(0, 0, 0.05f, 0.05f).x - 0.1f);
    EXPECT_NEAR(post.Mean(0.45f, 0.45f, 0.55f, 0.55f).x, plain.Mean(0.45f, 0.45f, 0.55f, 0.55f).x,
                0.08f);
    EXPECT_NEAR(again.Mean(0, 0, 0.05f, 0.05f).x, plain.Mean(0, 0, 0.05f, 0.05f).x, 0.01f);
}

TEST_F(RenderScene, ObjectsSharingMeshAndMaterialDrawTogetherEachInItsPlace) {
    light->shadows = false;
    light->transform().SetRotation(LookRotation({0, -1, 0.0001f}, Vec3::Forward()));
    RenderSettings::ambientLight = {0.1f, 0.1f, 0.1f, 1};
    auto sphere = Meshes::Sphere();
    auto red = std::make_shared<Material>("red", "Lit");
    red->SetColor("_Color", {1, 0, 0, 1});
    std::vector<Vec3> places = {{-2.5f, 1, 0}, {0, 1, 0}, {2.5f, 1, 0}};
    for (Vec3 p : places) {
        auto* g = scene.CreateObject("Red");
        g->AddComponent<MeshFilter>()->mesh = sphere;
        g->AddComponent<MeshRenderer>()->SetMaterial(red);
        g->transform().SetPosition(p);
        g->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    }
    AddMesh("Blue", sphere, {0, 0, 1, 1}, {0, 1, -2.5f}, {1.5f, 1.5f, 1.5f});
    auto f = Draw("instanced");
    EXPECT_LE(GlTestContext::Get().renderer()->stats().drawCalls, 2);
    for (Vec3 p : places) {
        // Lit from straight above: the top of each ball bright red, its underside dark.
        Vec2 top = At(p + Vec3{0, 0.6f, 0}), low = At(p + Vec3{0, -0.6f, -0.2f});
        Color t = f.Mean(top.x - 0.01f, top.y - 0.005f, top.x + 0.01f, top.y + 0.005f);
        Color l = f.Mean(low.x - 0.01f, low.y - 0.005f, low.x + 0.01f, low.y + 0.005f);
        EXPECT_GT(t.x, 0.6f) << p.x;
        EXPECT_LT(t.z, 0.1f) << p.x;
        EXPECT_LT(l.x, t.x * 0.6f) << p.x;
    }
    Vec2 b = At({0, 1.5f, -2.5f});
    EXPECT_GT(f.Mean(b.x - 0.01f, b.y - 0.01f, b.x + 0.01f, b.y + 0.01f).z, 0.5f);
}

// A flat strip 200 units long along +z from z = -10, 12,000 triangles, facing up.
std::shared_ptr<MeshData> LongStrip(float halfWidth) {
    auto strip = std::make_shared<MeshData>();
    const int rows = 3000;
    for (int j = 0; j <= rows; ++j)
        for (float x : {-halfWidth, 0.0f, halfWidth})
            strip->positions.push_back({x, 0, -10 + 200.0f * j / rows});
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < 2; ++i) {
            uint16_t a = static_cast<uint16_t>(j * 3 + i), b = a + 1,
                     c = static_cast<uint16_t>(a + 3), d = c + 1;
            strip->indices.insert(strip->indices.end(), {a, c, b, b, c, d});
        }
    strip->RecalculateNormals();
    return strip;
}

TEST_F(RenderScene, LongMeshDrawsOnlyItsPartsInView) {
    // A 200-unit strip along +z (12,000 triangles) seen from its start: far parts are culled,
    // the near and the farthest visible parts still draw.
    auto strip = LongStrip(2.0f);
    RenderSettings::ambientLight = {1, 1, 1, 1};
    light->intensity = 0;
    light->shadows = false;
    camera->transform().SetPosition({0, 3, -12});
    camera->transform().LookAt({0, 0, 10});
    camera->farClipPlane = 40;
    AddMesh("Strip", strip, {1, 1, 0, 1}, {0, 0, 0});
    auto f = Draw("long_strip");
    const auto& s = GlTestContext::Get().renderer()->stats();
    EXPECT_LT(s.triangles, 12000 / 3);
    for (float z : {-5.0f, 25.0f}) {
        Vec2 p = At({0, 0, z});
        Color c = f.Mean(p.x - 0.01f, p.y - 0.003f, p.x + 0.01f, p.y + 0.003f);
        EXPECT_GT(c.x, 0.8f) << z;
        EXPECT_LT(c.z, 0.2f) << z;
    }
}

TEST_F(RenderScene, LongReceiverIsShadowedNearAndEquallyLitPastTheShadowBox) {
    // A strip of 12,000 triangles, 200 units long, under a small shadow box: the parts inside
    // the box show the ball's shadow, those past it draw with the same light.
    auto strip = LongStrip(4.0f);
    NearShadowsDownAStrip(16.0f);
    AddMesh("Strip", strip, {0, 0, 1, 1}, {0, 0, 0});
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {1.5f, 1, 0});
    // Far past the box: a ball whose shadow cannot be drawn, so the strip there stays lit.
    AddMesh("FarBall", Meshes::Sphere(), {1, 0, 0, 1}, {1.5f, 1, 60});
    auto f = Draw("long_strip_shadow");

    auto mean = [&](Vec3 p) {
        Vec2 s = At(p);
        return f.Mean(s.x - 0.01f, s.y - 0.002f, s.x + 0.01f, s.y + 0.002f);
    };
    Color under = mean({1.5f, 0, 0}), open = mean({-2.5f, 0, 0});
    EXPECT_LT(under.z, open.z * 0.8f) << under.z << " vs " << open.z;
    for (float z : {40.0f, 60.0f}) {
        Color far = mean({-1.5f, 0, z});
        EXPECT_NEAR(far.z, open.z, 0.06f) << z;
        EXPECT_LT(far.x, 0.2f) << z;
    }
}

TEST_F(RenderScene, LongMeshesCanTakeShadowsFromOtherCastersOnly) {
    // A long rail over a long floor, and a ball over the floor. With long meshes shadowing
    // each other the rail darkens the floor under it; without, only the ball's shadow stays.
    NearShadowsDownAStrip(24.0f);
    AddMesh("Floor", LongStrip(4.0f), {0, 0, 1, 1}, {0, 0, 0});
    AddMesh("Rail", LongStrip(0.5f), {1, 0, 0, 1}, {3, 1, 0});
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {-1.5f, 1, 0});
    Renderer* r = GlTestContext::Get().renderer();
    auto mean = [&](const testing_gl::Frame& f, Vec3 p) {
        Vec2 s = At(p);
        return f.Mean(s.x - 0.01f, s.y - 0.002f, s.x + 0.01f, s.y + 0.002f).z;
    };
    auto both = Draw("long_meshes_shadow_each_other");
    r->longMeshesShadowEachOther = false;
    auto others = Draw("long_meshes_take_other_shadows");
    r->longMeshesShadowEachOther = true;

    const Vec3 underBall{-1.5f, 0, 0}, underRail{3, 0, 10}, open{-3, 0, 10};
    for (const auto* f : {&both, &others}) EXPECT_LT(mean(*f, underBall), mean(*f, open) * 0.8f);
    EXPECT_LT(mean(both, underRail), mean(both, open) * 0.8f);
    EXPECT_NEAR(mean(others, underRail), mean(others, open), 0.06f);
}

// Share of pixels where some channel differs by more than a few steps.
double Differing(const testing_gl::Frame& a, const testing_gl::Frame& b) {
    if (a.px.size() != b.px.size() || a.px.empty()) return 1;
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.px.size(); i += 4)
        for (int k = 0; k < 3; ++k)
            if (std::abs(a.px[i + k] - b.px[i + k]) > 6) {
                ++n;
                break;
            }
    return static_cast<double>(n) / (a.px.size() / 4);
}

TEST_F(RenderScene, StillCastersShadowIsReusedWhileItFitsAndRedrawnWhenItMoves) {
    // A long strip over a floor casts its shadow; the cached shadow must look like one drawn
    // afresh after the camera moves a little (no redraw) and after the strip moves (redraw).
    RenderSettings::ambientLight = {0.3f, 0.3f, 0.3f, 1};
    AddMesh("Floor", Meshes::Plane(), {1, 1, 1, 1}, {0, 0, 0}, {4, 1, 4});
    auto* strip = AddMesh("Strip", LongStrip(1.0f), {1, 0, 0, 1}, {3, 1, 0});
    Renderer* r = GlTestContext::Get().renderer();
    auto fresh = [&](const std::string& name) {
        r->cacheStillShadows = false;
        auto f = Draw(name);
        r->cacheStillShadows = true;
        return f;
    };
    auto cached = [&](const std::string& name, int expectDraws) {
        auto f = Draw(name);
        EXPECT_EQ(r->stats().stillCasterDraws, expectDraws) << name;
        return f;
    };
    auto first = cached("still_first", 1);
    auto reference = fresh("still_first_fresh");
    EXPECT_LT(Differing(first, reference), 0.002);
    Vec2 under = At({2.2f, 0, -3}), open = At({0, 0, -3});
    Color u = reference.Mean(under.x - 0.01f, under.y - 0.005f, under.x + 0.01f, under.y + 0.005f);
    Color o = reference.Mean(open.x - 0.01f, open.y - 0.005f, open.x + 0.01f, open.y + 0.005f);
    EXPECT_LT(u.z, o.z * 0.7f) << "the strip shadows the floor";

    camera->transform().SetPosition({0.3f, 6, -7.5f});
    auto moved = cached("still_camera_moved", 0);
    EXPECT_LT(Differing(moved, fresh("still_camera_moved_fresh")), 0.002);

    strip->transform().SetPosition({1.5f, 1, 0});
    auto shifted = cached("still_strip_moved", 1);
    EXPECT_LT(Differing(shifted, fresh("still_strip_moved_fresh")), 0.002);
    EXPECT_GT(Differing(shifted, moved), 0.01);
}

TEST_F(RenderScene, StillBoxesCastFromTheCacheAndTakeShadowsAsLongMeshesDo) {
    // Two still floors, a still rail over the far one and a ball over the near one. The
    // boxes' shadow is drawn once and reused; with long meshes not shadowing each other the
    // far floor, which no moving caster reaches, shows no rail shadow, the near one the ball's.
    QualitySettings::SetPresets({{"Near", 1024, 1, 1.0f, 24.0f}}, 0);
    light->transform().SetRotation(LookRotation(Normalize(Vec3{0.6f, -1, 0.2f}), Vec3::Forward()));
    auto still = [](GameObject* g) { g->GetComponent<MeshRenderer>()->still = true; };
    // The near floor is wider than the view: drawing its depth would cost more than the
    // cache's copy. The ball cannot reach the far floor.
    still(AddMesh("Near", Meshes::Cube(), {1, 1, 1, 1}, {0, -0.25f, -3}, {40, 0.5f, 7}));
    still(AddMesh("Far", Meshes::Cube(), {1, 1, 1, 1}, {0, -0.25f, 7}, {4, 0.5f, 4}));
    still(AddMesh("Rail", Meshes::Cube(), {1, 0, 0, 1}, {0.5f, 0.75f, 7}, {0.5f, 1, 3}));
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {0, 1, -3});
    Renderer* r = GlTestContext::Get().renderer();
    auto mean = [&](const testing_gl::Frame& f, Vec3 p) {
        Vec2 s = At(p);
        EXPECT_TRUE(s.x > 0.02f && s.x < 0.98f && s.y > 0.02f && s.y < 0.98f) << s.x << "," << s.y;
        return f.Mean(s.x - 0.01f, s.y - 0.004f, s.x + 0.01f, s.y + 0.004f).z;
    };
    const Vec3 underBall{0.6f, 0, -2.8f}, openNear{-1.3f, 0, -3.8f};
    const Vec3 underRail{1.1f, 0, 7}, openFar{-1.2f, 0, 7};

    r->longMeshesShadowEachOther = false;
    auto first = Draw("still_boxes_first");
    EXPECT_EQ(r->stats().stillCasterDraws, 1);
    auto again = Draw("still_boxes_again");
    EXPECT_EQ(r->stats().stillCasterDraws, 0) << "the cache was not reused";
    r->longMeshesShadowEachOther = true;
    auto each = Draw("still_boxes_shadow_each_other");

    for (const auto* f : {&first, &again, &each})
        EXPECT_LT(mean(*f, underBall), mean(*f, openNear) * 0.8f);
    EXPECT_NEAR(mean(again, underRail), mean(again, openFar), 0.04f);
    EXPECT_LT(mean(each, underRail), mean(each, openFar) * 0.8f);
}

TEST_F(RenderScene, SmallSpheresDrawAsImpostorsThatLookLikeTheirMesh) {
    // Small on screen, a sphere is a quad that finds the sphere per pixel: its colours, its
    // outline, where it sinks into the floor and its shadow must match the mesh drawn in full.
    light->transform().SetRotation(LookRotation(Normalize(Vec3{0.4f, -1, 0.3f}), Vec3::Forward()));
    AddMesh("Floor", Meshes::Plane(), {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0}, {2, 1, 2});
    auto sphere = Meshes::Sphere(24, 16);
    AddMesh("Ball", sphere, {1, 0.2f, 0.1f, 1}, {-1.2f, 0.5f, 0});
    AddMesh("Sunk", sphere, {0.1f, 0.8f, 0.2f, 1}, {1.2f, 0.1f, 0.5f});
    AddMesh("Ellipsoid", sphere, {0.2f, 0.3f, 1, 1}, {0, 0.5f, 4}, {1.3f, 1, 1});
    Renderer* r = GlTestContext::Get().renderer();
    auto impostors = Draw("impostors");
    EXPECT_EQ(r->stats().impostorDraws, 2) << "the stretched sphere stays a mesh";
    EXPECT_EQ(r->stats().lodDraws, 3);
    float lod1 = r->lodPixels1;
    r->lodPixels1 = 0;
    auto meshes = Draw("impostors_as_meshes");
    r->lodPixels1 = lod1;
    EXPECT_EQ(r->stats().impostorDraws, 0);
    // Outline pixels may differ (the mesh is a polygon), little else.
    EXPECT_LT(Differing(impostors, meshes), 0.006);
    // The last point lies low on the sunk sphere's near side, in front of its centre's plane.
    for (Vec3 p : {Vec3{-1.2f, 0.7f, -0.2f}, Vec3{1.2f, 0.4f, 0.2f}, Vec3{1.2f, 0.08f, 0.03f}}) {
        Vec2 c = At(p);
        Color a = impostors.Mean(c.x - 0.01f, c.y - 0.005f, c.x + 0.01f, c.y + 0.005f);
        Color b = meshes.Mean(c.x - 0.01f, c.y - 0.005f, c.x + 0.01f, c.y + 0.005f);
        EXPECT_NEAR(a.x, b.x, 0.03f) << p.x;
        EXPECT_NEAR(a.y, b.y, 0.03f) << p.x;
    }
}

TEST_F(RenderScene, SphereJustPastTheShadowBoxStillCastsIntoIt) {
    // Lit from straight above, a small far ball has its centre just past the shadow box's far
    // edge while part of its shadow on the floor lies inside the box: that part must show.
    auto presets = QualitySettings::presets();
    int active = QualitySettings::activePresetIndex();
    QualitySettings::SetPresets({{"Near", 1024, 1, 1.0f, 16.0f}}, 0);
    AddMesh("Floor", Meshes::Plane(), {0.9f, 0.9f, 0.9f, 1}, {0, 0, 5}, {2, 1, 2});
    // The box ends near z = 10.34, where the view sixteen units out reaches the floor's height
    // of its top edge; the ball's centre is past it, its radius of 0.7 is not.
    AddMesh("Ball", Meshes::Sphere(24, 16), {1, 0, 0, 1}, {0, 1, 10.5f}, {1.4f, 1.4f, 1.4f});
    auto f = Draw("impostor_past_box");
    QualitySettings::SetPresets(presets, active);
    EXPECT_EQ(GlTestContext::Get().renderer()->stats().impostorDraws, 1);
    auto mean = [&](Vec3 p) {
        Vec2 s = At(p);
        return f.Mean(s.x - 0.01f, s.y - 0.002f, s.x + 0.01f, s.y + 0.002f);
    };
    Color under = mean({0, 0, 10.15f}), beside = mean({2, 0, 10.15f});
    EXPECT_LT(under.z, beside.z * 0.8f) << under.z << " vs " << beside.z;
}

TEST_F(RenderScene, LongSlabSkipsFacesSeenFromBehindAndDrawsTheOthers) {
    // A closed slab of 4,800 triangles: from above its bottom (and a side) need no drawing,
    // from below the bottom must still show.
    auto slab = std::make_shared<MeshData>();
    const int rows = 600;
    const Vec2 corner[4] = {{-2, 0}, {2, 0}, {2, 0.5f}, {-2, 0.5f}};
    for (int face = 0; face < 4; ++face) {
        uint16_t base = static_cast<uint16_t>(slab->positions.size());
        Vec2 a = corner[face], b = corner[(face + 1) % 4];
        for (int j = 0; j <= rows; ++j) {
            float z = -10 + 60.0f * j / rows;
            slab->positions.push_back({a.x, a.y, z});
            slab->positions.push_back({b.x, b.y, z});
        }
        for (int j = 0; j < rows; ++j) {
            uint16_t p = static_cast<uint16_t>(base + j * 2), q = p + 1,
                     r = static_cast<uint16_t>(p + 2), t = r + 1;
            slab->indices.insert(slab->indices.end(), {p, q, r, q, t, r});
        }
    }
    slab->RecalculateNormals();
    RenderSettings::ambientLight = {1, 1, 1, 1};
    light->intensity = 0;
    light->shadows = false;
    camera->farClipPlane = 200;
    AddMesh("Slab", slab, {1, 1, 0, 1}, {0, 0, 0});
    const auto& stats = GlTestContext::Get().renderer()->stats();
    struct View {
        Vec3 eye, look, seen;
    } views[] = {{{1, 6, -14}, {0, 0, 10}, {0, 0.5f, 0}}, {{1, -6, -14}, {0, 0, 10}, {0, 0, 0}}};
    for (const View& v : views) {
        camera->transform().SetPosition(v.eye);
        camera->transform().LookAt(v.look);
        auto f = Draw(v.eye.y > 0 ? "slab_above" : "slab_below");
        EXPECT_LT(stats.triangles, 4800 * 3 / 4) << v.eye.y;
        Vec2 p = At(v.seen);
        Color c = f.Mean(p.x - 0.02f, p.y - 0.005f, p.x + 0.02f, p.y + 0.005f);
        EXPECT_GT(c.x, 0.8f) << v.eye.y;
        EXPECT_GT(c.y, 0.8f) << v.eye.y;
    }
}

TEST_F(RenderScene, LongMeshFogsOnlyPastTheFogStartAndDrawsEveryPart) {
    auto strip = LongStrip(2.0f);
    RenderSettings::ambientLight = {1, 1, 1, 1};
    light->intensity = 0;
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0, 1, 0, 1};
    RenderSettings::fogStartDistance = 12;
    RenderSettings::fogEndDistance = 30;
    camera->transform().SetPosition({0, 3, -12});
    camera->transform().LookAt({0, 0, 10});
    camera->farClipPlane = 100;
    AddMesh("Strip", strip, {1, 1, 0, 1}, {0, 0, 0});
    auto f = Draw("long_strip_fog");
    auto mean = [&](float z) {
        Vec2 p = At({0, 0, z});
        return f.Mean(p.x - 0.01f, p.y - 0.002f, p.x + 0.01f, p.y + 0.002f);
    };
    Color near = mean(-6), middle = mean(8), far = mean(15);
    EXPECT_GT(near.x, 0.9f);  // unfogged yellow
    EXPECT_GT(near.y, 0.9f);
    EXPECT_GT(middle.x, 0.2f);  // part way
    EXPECT_LT(middle.x, 0.8f);
    EXPECT_LT(far.x, 0.3f);  // mostly fog
    EXPECT_GT(far.y, 0.9f);
}

TEST_F(RenderScene, FlatReceiverSamplesShadowsOnlyWhereTheyFallAndLooksTheSame) {
    // A sea-like plane under a slanting light, a long strip and a ball above it: drawn in
    // parts that sample the shadow map or not, it must show the same shadows as drawn whole.
    NearShadowsDownAStrip(24.0f);
    light->transform().SetRotation(LookRotation(Normalize(Vec3{0.5f, -1, 0.3f}), Vec3::Forward()));
    AddMesh("Sea", Meshes::Plane(), {0, 0, 1, 1}, {0, -6, 40}, {20, 1, 20});
    AddMesh("Strip", LongStrip(1.0f), {1, 1, 1, 1}, {-3, 0, 0});
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {3, 0, 4});
    Renderer* r = GlTestContext::Get().renderer();
    // Shadows drawn onto the plane go on past the shadow box; here only the split is compared.
    r->projectShadowsOnFlatReceivers = false;
    r->splitFlatReceivers = false;
    auto whole = Draw("flat_receiver_whole");
    int wholeDraws = r->stats().drawCalls;
    r->splitFlatReceivers = true;
    auto split = Draw("flat_receiver_split");
    r->projectShadowsOnFlatReceivers = true;
    EXPECT_GT(r->stats().drawCalls, wholeDraws + 1) << "the plane was not split";
    EXPECT_LT(Differing(whole, split), 0.001);

    // Both shadows reach the plane, down the light from their casters.
    auto mean = [&](Vec3 p) {
        Vec2 s = At(p);
        return split.Mean(s.x - 0.01f, s.y - 0.003f, s.x + 0.01f, s.y + 0.003f).z;
    };
    Vec3 down = Normalize(Vec3{0.5f, -1, 0.3f}) * (6 / 0.86f);  // to the plane, 6 below
    Vec3 underBall = Vec3{3, 0, 4} + down, underStrip = Vec3{-3, 0, 6} + down;
    float open = mean({-6, -6, 16});
    EXPECT_LT(mean(underBall), open * 0.8f);
    EXPECT_LT(mean(underStrip), open * 0.8f);
}

TEST_F(RenderScene, FlatCastersShadowOnAFlatReceiverIsDrawnOntoItPastTheShadowBox) {
    // The sea-like plane under a long strip and a ball, with the strip's shadow taken from the
    // map and drawn onto the plane: alike inside the shadow box, and past it only the drawn
    // shadow is there. The ball's shadow still comes from the map.
    NearShadowsDownAStrip(24.0f);
    const Vec3 lightDir = Normalize(Vec3{0.5f, -1, 0.3f});
    light->transform().SetRotation(LookRotation(lightDir, Vec3::Forward()));
    AddMesh("Sea", Meshes::Plane(), {0, 0, 1, 1}, {0, -6, 40}, {20, 1, 20});
    AddMesh("Strip", LongStrip(1.0f), {1, 1, 1, 1}, {-3, 0, 0});
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {3, 0, 4});
    Renderer* r = GlTestContext::Get().renderer();
    r->projectShadowsOnFlatReceivers = false;
    auto sampled = Draw("flat_receiver_sampled");
    r->projectShadowsOnFlatReceivers = true;
    auto drawn = Draw("flat_receiver_drawn_onto");

    auto mean = [&](const testing_gl::Frame& f, Vec3 p) {
        Vec2 s = At(p);
        EXPECT_TRUE(s.x > 0.02f && s.x < 0.98f && s.y > 0.02f && s.y < 0.98f) << s.x << "," << s.y;
        return f.Mean(s.x - 0.01f, s.y - 0.002f, s.x + 0.01f, s.y + 0.002f).z;
    };
    Vec3 down = lightDir * (6 / -lightDir.y);  // along the light to the plane, 6 below
    const Vec3 open{-8, -6, 16};
    for (const auto* f : {&sampled, &drawn}) {
        EXPECT_LT(mean(*f, Vec3{3, 0, 4} + down), mean(*f, open) * 0.8f) << "ball";
        EXPECT_LT(mean(*f, Vec3{-3, 0, 6} + down), mean(*f, open) * 0.8f) << "strip, near";
    }
    EXPECT_NEAR(mean(drawn, Vec3{-3, 0, 6} + down), mean(sampled, Vec3{-3, 0, 6} + down), 0.02f);
    const Vec3 farUnder = Vec3{-3, 0, 70} + down, farOpen = Vec3{-8, -6, 70};
    EXPECT_NEAR(mean(sampled, farUnder), mean(sampled, farOpen), 0.03f) << "past the box";
    EXPECT_LT(mean(drawn, farUnder), mean(drawn, farOpen) * 0.8f) << "past the box";
    EXPECT_LT(Differing(sampled, drawn), 0.05) << "more than the far shadow changed";
}

TEST_F(RenderScene, ShadowIsDrawnOntoAFlatReceiverOnlyWithinItsEdges) {
    // A plane shorter than the strip over it, on a black background: the strip's shadow is
    // drawn onto the plane where the plane is, and nothing is drawn past the plane's far edge.
    NearShadowsDownAStrip(24.0f);
    const Vec3 lightDir = Normalize(Vec3{0.5f, -1, 0.3f});
    light->transform().SetRotation(LookRotation(lightDir, Vec3::Forward()));
    AddMesh("Sea", Meshes::Plane(), {0, 0, 1, 1}, {0, -6, 15}, {3, 1, 3});  // z 0..30
    AddMesh("Strip", LongStrip(1.0f), {1, 1, 1, 1}, {-3, 0, 0});
    auto f = Draw("flat_receiver_edges");
    auto at = [&](Vec3 p) {
        Vec2 s = At(p);
        return f.Mean(s.x - 0.005f, s.y - 0.002f, s.x + 0.005f, s.y + 0.002f);
    };
    Vec3 down = lightDir * (6 / -lightDir.y);
    EXPECT_LT(at(Vec3{-3, 0, 8} + down).z, at({-8, -6, 8}).z * 0.8f) << "under the strip";
    // Past the plane's far edge, where the strip's shadow would fall: the background.
    Color past = at(Vec3{-3, 0, 36} + down);
    EXPECT_LT(past.x + past.y + past.z, 0.02f);
}

TEST_F(RenderScene, FlatFacesLitPerVertexLookAsLitPerPixel) {
    // A gently bent band (its normals turn under a degree from row to row), a box and a
    // ball under a slanting light with shadows and fog: light per vertex on the first two
    // must give the pixels that light per pixel gives; the ball is not flat-faced.
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 8;
    RenderSettings::fogEndDistance = 40;
    light->transform().SetRotation(LookRotation(Normalize(Vec3{0.6f, -1, -0.4f}), Vec3::Forward()));
    auto band = std::make_shared<MeshData>();
    const int rows = 240;
    for (int j = 0; j <= rows; ++j) {
        float a = 1.6f * j / rows, y = 6 * std::cos(a), z = -6 * std::sin(a);
        for (float x : {-2.0f, 2.0f}) band->positions.push_back({x, y - 6, z});
    }
    for (int j = 0; j < rows; ++j) {
        uint16_t a = static_cast<uint16_t>(j * 2), b = a + 1, c = a + 2, d = a + 3;
        band->indices.insert(band->indices.end(), {a, b, c, b, d, c});
    }
    band->RecalculateNormals();
    AddMesh("Band", band, {0.9f, 0.8f, 0.3f, 1}, {-2, 0, 4});
    AddMesh("Box", Meshes::Cube(), {0.3f, 0.8f, 0.9f, 1}, {2.5f, -0.5f, 2}, {1.5f, 1.5f, 1.5f});
    AddMesh("Ball", Meshes::Sphere(), {1, 0.2f, 0.2f, 1}, {0, 1, 1});
    camera->transform().SetPosition({1, 5, -8});
    camera->transform().LookAt({0, -1, 4});
    Renderer* r = GlTestContext::Get().renderer();
    r->lightFlatFacesPerVertex = false;
    auto perPixel = Draw("lit_per_pixel");
    EXPECT_EQ(r->stats().vertexLitDraws, 0);
    r->lightFlatFacesPerVertex = true;
    auto perVertex = Draw("lit_per_vertex");
    EXPECT_GE(r->stats().vertexLitDraws, 2);
    ASSERT_EQ(perPixel.px.size(), perVertex.px.size());
    int worst = 0;
    for (size_t i = 0; i < perPixel.px.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(perPixel.px[i] - perVertex.px[i]));
    EXPECT_LE(worst, 2);
    // The scene is lit unevenly, so equal pixels say something.
    Vec2 lo = At({-2, -6 + 6 * std::cos(0.15f), 4 - 6 * std::sin(0.15f)}),
         hi = At({-2, -6 + 6 * std::cos(0.6f), 4 - 6 * std::sin(0.6f)});
    ASSERT_TRUE(lo.x > 0.02f && lo.x < 0.98f && lo.y > 0.02f && lo.y < 0.98f);
    ASSERT_TRUE(hi.x > 0.02f && hi.x < 0.98f && hi.y > 0.02f && hi.y < 0.98f);
    float a = perVertex.Mean(lo.x - 0.01f, lo.y - 0.01f, lo.x + 0.01f, lo.y + 0.01f).z,
          b = perVertex.Mean(hi.x - 0.01f, hi.y - 0.01f, hi.x + 0.01f, hi.y + 0.01f).z;
    EXPECT_GT(a - b, 0.04f);
}

TEST_F(RenderScene, OpaquePassHandedOverInPartsDrawsTheSamePixels) {
    // Overlapping balls in different colours over a floor, shadowed and fogged: flushing the
    // opaque pass every few hundred triangles must not change a pixel.
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 6;
    RenderSettings::fogEndDistance = 20;
    auto sphere = Meshes::Sphere();
    AddMesh("Floor", Meshes::Plane(), {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0}, {3, 1, 3});
    for (int i = 0; i < 24; ++i)
        AddMesh("Ball" + std::to_string(i), sphere, {0.1f * (i % 10), 1 - 0.04f * i, 0.5f, 1},
                {-3.0f + (i % 6) * 1.2f, 0.6f, -2.0f + (i / 6) * 1.5f}, {1.1f, 1.1f, 1.1f});
    Renderer* r = GlTestContext::Get().renderer();
    int saved = r->flushTriangles;
    r->flushTriangles = 0;
    auto whole = Draw("flush_whole");
    r->flushTriangles = 300;
    auto parts = Draw("flush_parts");
    r->flushTriangles = saved;
    ASSERT_EQ(whole.px.size(), parts.px.size());
    EXPECT_TRUE(whole.px == parts.px);
    EXPECT_GT(whole.Mean(0.3f, 0.3f, 0.7f, 0.7f).x, 0.1f);  // something was drawn
}

TEST_F(RenderScene, MultisamplingTurnedOffAndOnAgainDrawsTheSameFrame) {
    // The quality watcher switches multisampling between levels; the target made afresh
    // each time must draw exactly what the first one did.
    AddMesh("Plane", Meshes::Plane(), {0, 0, 1, 1}, {0, 0, 0}, {3, 1, 3});
    AddMesh("Ball", Meshes::Sphere(), {1, 0, 0, 1}, {0, 1.5f, 0}, {2, 2, 2});
    std::vector<testing_gl::Frame> frames;
    for (int samples : {4, 1, 4}) {
        QualitySettings::SetPresets({{"Q", 1024, samples, 1.0f, 30.0f}}, 0);
        frames.push_back(Draw("msaa_" + std::to_string(frames.size())));
        Vec2 ball = At({0, 1.5f, 0});
        EXPECT_GT(frames.back().Mean(ball.x - 0.02f, ball.y - 0.02f, ball.x + 0.02f, ball.y + 0.02f).x,
                  0.5f)
            << samples;
    }
    EXPECT_TRUE(frames[0].px == frames[2].px);
    EXPECT_FALSE(frames[0].px == frames[1].px) << "the edges of the ball are smoothed";
}

TEST(RenderPresets, SwitchingKeepsFramesDrawing) {
    ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
    Scene scene;
    Scene::SetCurrent(&scene);
    auto* cam = scene.CreateObject("Cam")->AddComponent<Camera>();
    cam->backgroundColor = {0, 1, 0, 1};
    for (const char* name : {"High", "Low", "Medium"}) {
        ASSERT_TRUE(QualitySettings::SetActivePreset(name));
        GlTestContext::Get().renderer()->Render(scene);
        auto f = GlTestContext::Get().Capture();
        EXPECT_GT(f.Mean(0.4f, 0.4f, 0.6f, 0.6f).y, 0.9f) << name;
    }
    EXPECT_FALSE(QualitySettings::SetActivePreset("Ultra"));
    EXPECT_EQ(QualitySettings::activePreset().name, "Medium");
    Scene::SetCurrent(nullptr);
}

}  // namespace
