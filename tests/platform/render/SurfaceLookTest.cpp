// Surface patterns chosen by materials (marks, waves) and the camera's sky: they reach the
// pixels, move only with the renderer's frame clock, and leave colours near their base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GlTestContext.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Materials.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Meshes.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderSettings.h"

using namespace platform;
using testing_gl::GlTestContext;

namespace {

// Each JSON text is parsed into a material and compared with the switches and numbers expected of
// it. An object turns a pattern on unless it says "on": false, while a bare true or false sets the
// switch alone and leaves the numbers at their defaults.
TEST(MaterialOptions, ReadFromJsonAndOffByDefault) {
    struct Case {
        const char* json;
        bool marks, waves;
        float marksSpacing, wavesSpeed;
    };
    // Expected values for keys a case leaves out come from a fresh Material, so a changed default
    // does not break the table.
    Material defaults;
    const Case cases[] = {
        {R"({})", false, false, defaults.marks.spacing, defaults.waves.speed},
        {R"({"marks": {}, "waves": false})", true, false, defaults.marks.spacing,
         defaults.waves.speed},
        {R"({"marks": {"spacing": 0.25, "strength": 0.05}, "waves": {"speed": 2}})", true, true,
         0.25f, 2.0f},
        {R"({"marks": {"on": false, "spacing": 0.5}, "waves": true})", false, true, 0.5f,
         defaults.waves.speed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        auto m = Materials::FromJson(nlohmann::json::parse(c.json), "m", &error);
        ASSERT_NE(m, nullptr) << error;
        EXPECT_EQ(m->marks.on, c.marks);
        EXPECT_EQ(m->waves.on, c.waves);
        EXPECT_FLOAT_EQ(m->marks.spacing, c.marksSpacing);
        EXPECT_FLOAT_EQ(m->waves.speed, c.wavesSpeed);
        // Copies (the game clones the sea's material) keep the options.
        EXPECT_EQ(m->Clone()->marks.on, c.marks);
    }
    // A wrong type or a spacing of zero refuses the whole material: the result is null and the
    // error text is filled in, rather than the bad key being skipped.
    for (const char* bad : {R"({"marks": 3})", R"({"waves": "yes"})",
                            R"({"marks": {"spacing": 0}})", R"({"marks": {"spacing": "x"}})"}) {
        std::string error;
        EXPECT_EQ(Materials::FromJson(nlohmann::json::parse(bad), "m", &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Weighs the first three bytes as red, green and blue, just as they are stored. The weights add up
// to 1, so the result runs from 0 to 1: pure blue (0, 0, 255) gives 0.0722.
float Luma(const uint8_t* p) { return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255; }

class SurfaceLook : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // renderer without checking it again.
        ASSERT_NE(GlTestContext::Get().renderer(), nullptr);
        Scene::SetCurrent(&scene);
        RenderSettings::Reset();
        savedPresets = QualitySettings::presets();
        savedPreset = QualitySettings::activePresetIndex();
        // The presets are global, so one fixed preset stands in during the test and TearDown puts
        // the saved list and index back.
        QualitySettings::SetPresets({{"Plain", 0, 1, 1.0f, 50}}, 0);
        auto* camObj = scene.CreateObject("Camera");
        camObj->tag = "MainCamera";
        camera = camObj->AddComponent<Camera>();
        camera->backgroundColor = {0.2f, 0.6f, 0.9f, 1};
        camera->farClipPlane = 300;
        camObj->transform().SetPosition({0, 3, -6});
        // From height 3 the eye looks at the ground 26 units ahead, which tilts it down by about
        // 6.6 degrees and puts the horizon above the middle of the picture.
        camObj->transform().LookAt({0, 0, 20});
        auto* lightObj = scene.CreateObject("Sun");
        lightObj->AddComponent<Light>();
        // The direction is almost straight down, where the world's up axis would be nearly
        // parallel to it and fix no roll, so forward serves as the up hint.
        lightObj->transform().SetRotation(LookRotation({0, -1, 0.0001f}, Vec3::Forward()));
    }
    void TearDown() override {
        QualitySettings::SetPresets(savedPresets, savedPreset);
        // The scene is emptied while it is still the current one, and the global pointer is
        // dropped before the fixture that holds the scene is destroyed.
        scene.Clear();
        Scene::SetCurrent(nullptr);
        RenderSettings::Reset();
    }
    // A strip along +z from z = -10 whose v coordinate is its distance along, as the road's.
    std::shared_ptr<Material> AddStrip(bool marks) {
        auto mesh = std::make_shared<MeshData>();
        // Makes 101 rows of two vertices, with z from -10 to 90. The v coordinate grows by 0.02
        // per unit of length, so it runs from 0 to 2 over the strip.
        for (int j = 0; j <= 100; ++j)
            for (float x : {-2.0f, 2.0f}) {
                mesh->positions.push_back({x, 0, j - 10.0f});
                mesh->uv.push_back({x * 0.08f, j * 0.02f});
            }
        // Row j owns vertices 2j and 2j + 1, and each pass joins it to the next row. For j = 3 the
        // triangles are 6, 8, 7 and 7, 8, 9, whose edges turn so that their cross product points
        // up. The highest index is 201, well within 16 bits.
        for (int j = 0; j < 100; ++j) {
            auto a = static_cast<uint16_t>(j * 2);
            mesh->indices.insert(mesh->indices.end(),
                                 {a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 1),
                                  static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2),
                                  static_cast<uint16_t>(a + 3)});
        }
        mesh->RecalculateNormals();
        auto m = std::make_shared<Material>("Road", "Lit");
        m->SetColor("_BaseColor", {0.9f, 0.9f, 0.88f, 1});
        m->marks.on = marks;
        auto* g = scene.CreateObject("Road");
        g->AddComponent<MeshFilter>()->mesh = mesh;
        g->AddComponent<MeshRenderer>()->SetMaterial(m);
        // This is the same material the strip is drawn with, so a test can flip its options
        // between two draws.
        return m;
    }
    // Every call renders one more frame, so it also moves on the clock that drives the waves.
    testing_gl::Frame Draw(const std::string& name) {
        GlTestContext::Get().renderer()->Render(scene);
        GlTestContext::Get().Save(name);
        return GlTestContext::Get().Capture();
    }
    // Lumas of the frame's middle column over the given rows (fractions, y from the bottom).
    static std::vector<float> Column(const testing_gl::Frame& f, float y0, float y1) {
        std::vector<float> out;
        // The start row is included and the end row is not. The column read lies at five eighths
        // of the width: x = 500 in a frame 800 wide.
        for (int y = static_cast<int>(y0 * f.h); y < static_cast<int>(y1 * f.h); ++y)
            out.push_back(Luma(f.At(f.w / 2 + f.w / 8, y)));
        return out;
    }

    Scene scene;
    // Belongs to the scene, so it is valid only until TearDown clears the scene.
    Camera* camera = nullptr;
    std::vector<RenderPreset> savedPresets;
    int savedPreset = 0;
};

TEST_F(SurfaceLook, MarksVaryAlongTheRoadGentlyAndOnlyWhenOn) {
    // The strip fills the lower part of the view: its rows there span about three bands.
    std::shared_ptr<Material> road = AddStrip(false);
    std::vector<float> plain = Column(Draw("marks_off"), 0.02f, 0.45f);
    road->marks.on = true;
    std::vector<float> marked = Column(Draw("marks_on"), 0.02f, 0.45f);
    auto [pMin, pMax] = std::minmax_element(plain.begin(), plain.end());
    auto [mMin, mMax] = std::minmax_element(marked.begin(), marked.end());
    // The limits leave a gap: without marks the rows may differ by less than 0.02 through shading
    // alone, and with marks they must differ by more than 0.03.
    EXPECT_LT(*pMax - *pMin, 0.02f);
    EXPECT_GT(*mMax - *mMin, 0.03f);
    // Bands only darken, and by about the material's strength at most.
    EXPECT_NEAR(*mMax, *pMax, 0.01f);
    // With a strength of 0.05 and a darkest plain row of 0.8, for example, the darkest marked row
    // must stay above 0.8 * 0.95 - 0.02 = 0.74.
    EXPECT_GT(*mMin, *pMin * (1 - road->marks.strength) - 0.02f);
}

TEST_F(SurfaceLook, MarksStayOnTheRoadAndPassUnderAMovingEye) {
    auto road = AddStrip(true);
    std::vector<float> a = Column(Draw("marks_a"), 0.02f, 0.45f);
    // Half a band's spacing on: the bands now sit where the gaps were.
    float half = road->marks.spacing / 0.02f * 0.5f;
    camera->transform().SetPosition(camera->transform().position() + Vec3{0, 0, half});
    std::vector<float> b = Column(Draw("marks_b"), 0.02f, 0.45f);
    float differs = 0;
    // One row that changes clearly is enough here, whereas the check after the second move holds
    // every row to its first value.
    for (size_t i = 0; i < a.size(); ++i) differs = std::max(differs, std::fabs(a[i] - b[i]));
    EXPECT_GT(differs, 0.03f);
    // A whole spacing on, the same picture again.
    camera->transform().SetPosition(camera->transform().position() + Vec3{0, 0, half});
    std::vector<float> c = Column(Draw("marks_c"), 0.02f, 0.45f);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], c[i], 0.02f) << i;
}

TEST_F(SurfaceLook, WavesMoveWithTheFrameClockAndStayNearTheSeaColour) {
    auto* sea = scene.CreateObject("Sea");
    sea->AddComponent<MeshFilter>()->mesh = Meshes::Plane();
    auto m = std::make_shared<Material>("Sea", "Lit");
    m->SetColor("_BaseColor", {0.2f, 0.5f, 0.9f, 1});
    sea->AddComponent<MeshRenderer>()->SetMaterial(m);
    sea->transform().SetLocalScale({20, 1, 20});
    sea->transform().SetPosition({0, 0, 40});
    // With waves off, two frames in a row must match byte for byte, so a difference seen later can
    // only come from the waves.
    testing_gl::Frame still1 = Draw("sea_still1");
    testing_gl::Frame still2 = Draw("sea_still2");
    EXPECT_EQ(still1.px, still2.px);
    m->waves.on = true;
    testing_gl::Frame first = Draw("waves1");
    // These frames are not looked at. They let the renderer's clock run on so that the waves have
    // moved visibly by the second picture.
    for (int i = 0; i < 20; ++i) GlTestContext::Get().renderer()->Render(scene);
    testing_gl::Frame later = Draw("waves2");
    double moved = 0, offBase = 0;
    int n = 0;
    // Samples every second pixel of the lowest third, where the sea is. The average change shows
    // that the surface moves as a whole, while the largest single distance from the still picture
    // catches any pixel that strays too far.
    for (int y = 0; y < first.h / 3; y += 2)
        for (int x = 0; x < first.w; x += 2, ++n) {
            moved += std::fabs(Luma(first.At(x, y)) - Luma(later.At(x, y)));
            offBase = std::max<double>(offBase, std::fabs(Luma(first.At(x, y)) -
                                                          Luma(still1.At(x, y))));
        }
    EXPECT_GT(moved / n, 0.003);
    EXPECT_LT(offBase, 0.1);
}

TEST_F(SurfaceLook, SkyRunsFromTheBackgroundAtTheHorizonToItsColourOverhead) {
    // With no sky material the top of the picture and a row just above its middle must have the
    // same background colour.
    testing_gl::Frame flat = Draw("sky_off");
    EXPECT_LT(std::fabs(Luma(flat.At(flat.w / 2, flat.h - 2)) -
                        Luma(flat.At(flat.w / 2, flat.h / 2 + 4))),
              0.01f);
    camera->sky = std::make_shared<Material>("Sky", "Unlit");
    camera->sky->SetColor({0.05f, 0.15f, 0.5f, 1});
    testing_gl::Frame f = Draw("sky_on");
    const uint8_t* top = f.At(f.w / 2, f.h - 1);
    // The tolerance of 0.03 is about 8 steps of a colour byte, which leaves room for the top row
    // not being quite overhead.
    EXPECT_NEAR(top[0] / 255.0f, 0.05f, 0.03f);
    EXPECT_NEAR(top[2] / 255.0f, 0.5f, 0.03f);
    // Just above the horizon (the eye looks down, so it lies above the middle) the
    // background colour, then brighter and brighter going down towards it.
    std::vector<float> col;
    // Walks down from the top row in steps of 8 and stops above the middle. No mesh is in this
    // scene, so nothing covers the sky.
    for (int y = f.h - 1; y > f.h / 2; y -= 8) col.push_back(Luma(f.At(f.w / 8, y)));
    // A sample may fall below the one before by 0.005, just over one step of a colour byte (1/255
    // is about 0.0039), so rounding does not fail the test.
    for (size_t i = 1; i < col.size(); ++i) EXPECT_GE(col[i], col[i - 1] - 0.005f) << i;
    // The background has a luma of about 0.54 and the sky colour about 0.15, so a full blend spans
    // about 0.38 and 0.2 asks for just over half of it.
    EXPECT_GT(col.back() - col.front(), 0.2f);
}

}  // namespace
