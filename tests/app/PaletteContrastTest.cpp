// Frames of the real game rendered offscreen (a level-1 frame and an endless frame), with
// the contrasts read from their pixels: the road, its rails and the sea apart, and the HUD
// texts against their backings, as relative-luminance contrast ratios.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/GameRun.h"

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float Luminance(Rgb c) {
    return 0.2126f * Linear(c.r / 255) + 0.7152f * Linear(c.g / 255) + 0.0722f * Linear(c.b / 255);
}
float Contrast(Rgb a, Rgb b) {
    float la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05f) / (lb + 0.05f);
}

struct Rect {
    int x0, y0, x1, y1;  // pixels, y from the top, x1 and y1 excluded
};

class Frame {
public:
    bool Load(const std::string& file) {
        int n = 0;
        unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
        if (!px) return false;
        _px.assign(px, px + static_cast<size_t>(w) * h * 3);
        stbi_image_free(px);
        return true;
    }
    Rgb At(int x, int y) const {
        const unsigned char* p = &_px[(static_cast<size_t>(y) * w + x) * 3];
        return {float(p[0]), float(p[1]), float(p[2])};
    }
    // The commonest colour in the rectangle (in steps of 8 per channel), averaged over its
    // pixels: the surface, not the balls, shadows or glyphs on it.
    Rgb Commonest(Rect r) const {
        std::map<int, std::pair<int, Rgb>> bins;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                Rgb c = At(x, y);
                auto& bin = bins[(int(c.r) / 8) << 10 | (int(c.g) / 8) << 5 | (int(c.b) / 8)];
                ++bin.first;
                bin.second = {bin.second.r + c.r, bin.second.g + c.g, bin.second.b + c.b};
            }
        std::pair<int, Rgb> best{0, {}};
        for (const auto& [key, bin] : bins)
            if (bin.first > best.first) best = bin;
        const float n = std::max(1, best.first);
        return {best.second.r / n, best.second.g / n, best.second.b / n};
    }
    // The colour of what is drawn on a backing: the 3% of the pixels furthest from it in
    // luminance, averaged (the cores of the glyphs, not their soft edges).
    Rgb Marks(Rect r, Rgb backing) const {
        std::vector<std::pair<float, Rgb>> px;
        const float lb = Luminance(backing);
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) px.push_back({std::fabs(Luminance(At(x, y)) - lb), At(x, y)});
        std::sort(px.begin(), px.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const size_t n = std::max<size_t>(1, px.size() * 3 / 100);
        Rgb sum;
        for (size_t i = 0; i < n && i < px.size(); ++i)
            sum = {sum.r + px[i].second.r, sum.g + px[i].second.g, sum.b + px[i].second.b};
        return {sum.r / n, sum.g / n, sum.b / n};
    }
    int w = 0, h = 0;

private:
    std::vector<unsigned char> _px;
};

nlohmann::json Scene() {
    std::ifstream in(std::string(TUMBLIX_ASSETS_DIR) + "/Prefabs/GameScene.json");
    return nlohmann::json::parse(in, nullptr, false);
}

// Where a UI object anchored at one point sits on a screen of w × h, from the scene asset.
bool UiRect(const nlohmann::json& scene, const std::vector<std::string>& path, int w, int h, Rect& out) {
    const nlohmann::json* o = &scene;
    float reference = 1920;
    for (const std::string& name : path) {
        const nlohmann::json* next = nullptr;
        if (o->contains("children"))
            for (const auto& c : (*o)["children"])
                if (c.value("name", "") == name) next = &c;
        if (!next) return false;
        o = next;
        for (const auto& c : o->value("components", nlohmann::json::array()))
            if (c.value("type", "") == "Canvas") reference = c["referenceResolution"][1].get<float>();
    }
    for (const auto& c : o->value("components", nlohmann::json::array())) {
        if (c.value("type", "") != "RectTransform" || c["anchorMin"] != c["anchorMax"]) continue;
        const float s = h / reference;
        const float ax = c["anchorMin"][0].get<float>() * w, ay = (1 - c["anchorMin"][1].get<float>()) * h;
        const float sw = c["sizeDelta"][0].get<float>() * s, sh = c["sizeDelta"][1].get<float>() * s;
        const float left = ax + c["anchoredPosition"][0].get<float>() * s - sw * c["pivot"][0].get<float>();
        const float top = ay - c["anchoredPosition"][1].get<float>() * s - sh * (1 - c["pivot"][1].get<float>());
        // A tenth in from each side: the area alone, not what shows round its edge.
        out = {int(left + sw * 0.1f), int(top + sh * 0.1f), int(left + sw * 0.9f), int(top + sh * 0.9f)};
        return out.x0 >= 0 && out.y0 >= 0 && out.x1 <= w && out.y1 <= h && out.x0 < out.x1 && out.y0 < out.y1;
    }
    return false;
}

bool Shoot(const std::string& args, const std::string& file) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const testsupport::GameRun run =
        testsupport::RunGame(TUMBLIX_BIN, "--autoplay " + args + " --screenshot '" + file + "'");
    unsetenv("SDL_VIDEODRIVER");
    return run.ok();
}

struct Surfaces {
    Rgb road, rail, sea;
    bool railFound = false;
};

// Across a band of rows above the ball: the road in the middle, the sea at both edges, and
// the left rail as the run of pixels beside the road that is neither.
Surfaces ReadSurfaces(const Frame& f, float fromTop) {
    Surfaces s;
    const int y0 = int(f.h * fromTop), y1 = int(f.h * (fromTop + 0.04f));
    s.road = f.Commonest({f.w * 2 / 5, y0, f.w * 3 / 5, y1});
    const Rgb left = f.Commonest({0, y0, f.w / 12, y1}), right = f.Commonest({f.w * 11 / 12, y0, f.w, y1});
    s.sea = Luminance(left) < Luminance(right) ? left : right;
    auto far = [](Rgb a, Rgb b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 60; };
    // From the road's left edge outward (balls on the road stay out of the way).
    const int y = (y0 + y1) / 2;
    int x = 0;
    while (x < f.w / 2 && far(f.At(x, y), s.road)) ++x;
    // Past the soft edge, the rail's own colour; the run ends where the colour moves on (to
    // the sea, or the road's shadow on it).
    x -= 2;
    std::vector<Rgb> run;
    const Rgb first = x > 0 ? f.At(x, y) : Rgb{};
    while (x > 0 && !far(f.At(x, y), first) && far(f.At(x, y), s.sea)) run.push_back(f.At(x--, y));
    if (run.size() >= 2) {
        s.rail = run[run.size() / 2];
        s.railFound = true;
    }
    return s;
}

class PaletteContrast : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir("tumblix-palette");
        const std::string level = (dir->path() / "level.png").string();
        const std::string endless = (dir->path() / "endless.png").string();
        const std::string intro = (dir->path() / "intro.png").string();
        // Frame 120 of level 1 is in play on its first straight; frame 60 of the endless
        // mode still shows its intro (2.5 s), frame 240 the first run.
        shotsTaken = Shoot("--at-frame 120", level) && Shoot("--endless --at-frame 240", endless) &&
                     Shoot("--endless --at-frame 60", intro) && levelFrame.Load(level) &&
                     endlessFrame.Load(endless) && introFrame.Load(intro);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(shotsTaken) << "the game could not render offscreen"; }

    static testsupport::TempDir* dir;
    static bool shotsTaken;
    static Frame levelFrame, endlessFrame, introFrame;
};
testsupport::TempDir* PaletteContrast::dir = nullptr;
bool PaletteContrast::shotsTaken = false;
Frame PaletteContrast::levelFrame, PaletteContrast::endlessFrame, PaletteContrast::introFrame;

TEST_F(PaletteContrast, RoadRailsAndSeaStandApartInALevelAndInTheEndlessMode) {
    for (const Frame* f : {&levelFrame, &endlessFrame}) {
        const char* which = f == &levelFrame ? "level 1" : "endless";
        const Surfaces s = ReadSurfaces(*f, 0.62f);
        EXPECT_GE(Contrast(s.road, s.sea), 3.0f)
            << which << ": road " << s.road.r << "," << s.road.g << "," << s.road.b << " on sea " << s.sea.r
            << "," << s.sea.g << "," << s.sea.b;
        ASSERT_TRUE(s.railFound) << which << ": no rail between the road and the sea";
        EXPECT_GE(Contrast(s.rail, s.sea), 3.0f)
            << which << ": rail " << s.rail.r << "," << s.rail.g << "," << s.rail.b;
        std::printf("%s: road/sea %.2f, rail/sea %.2f\n", which, Contrast(s.road, s.sea),
                    Contrast(s.rail, s.sea));
        // A road drawn flat at full white is what the lighting washed out.
        EXPECT_LT(Luminance(s.road), 0.99f) << which;
    }
}

TEST_F(PaletteContrast, HudTextsReadAgainstTheirBackings) {
    const nlohmann::json scene = Scene();
    ASSERT_TRUE(scene.is_object());
    struct Case {
        const Frame* frame;
        std::vector<std::string> area;  // the backing, or the text on a dimmed screen
    };
    const std::vector<Case> cases = {
        {&levelFrame, {"Canvas", "NormalModeUi", "LevelTextBacking"}},
        {&levelFrame, {"Canvas", "NormalModeUi", "RetryButton"}},
        {&endlessFrame, {"Canvas", "InfinityModeUi", "BestScoreBacking"}},
        // The intro dims the whole screen behind its title and hint.
        {&introFrame, {"Canvas", "IntroAnim", "Title"}},
        {&introFrame, {"Canvas", "IntroAnim", "Hint"}},
    };
    for (const Case& c : cases) {
        const std::string name = c.area.back();
        Rect r;
        ASSERT_TRUE(UiRect(scene, c.area, c.frame->w, c.frame->h, r)) << name;
        const Rgb back = c.frame->Commonest(r);
        const Rgb text = c.frame->Marks(r, back);
        std::printf("%s: text %.2f\n", name.c_str(), Contrast(text, back));
        EXPECT_GE(Contrast(text, back), 4.5f) << name << ": text " << text.r << "," << text.g << ","
                                              << text.b << " on " << back.r << "," << back.g << "," << back.b;
    }
}

}  // namespace
