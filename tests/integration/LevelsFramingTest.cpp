// Where the camera keeps the ball while the autoplayer plays the default table: the ball in
// the lower middle of the screen at every speed the levels reach, and the road ahead the
// camera frames below the HUD along the top. Figures come from the game's own camera
// (the headless summary's "framing"), not from pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/GameRun.h"

namespace {

constexpr int kFramedLevels = 30;

// How far down from the top the HUD's top row reaches, as a fraction of the screen height:
// the lowest bottom edge of the widgets of the level HUD anchored to the top.
float HudBottom() {
    std::ifstream in(std::string(TUMBLIX_ASSETS_DIR) + "/Prefabs/GameScene.json");
    const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
    float reference = 1920, lowest = 0;
    std::function<void(const nlohmann::json&, bool)> walk = [&](const nlohmann::json& o, bool hud) {
        for (const auto& c : o.value("components", nlohmann::json::array())) {
            if (c.value("type", "") == "Canvas" && c.contains("referenceResolution"))
                reference = c["referenceResolution"][1].get<float>();
            if (hud && c.value("type", "") == "RectTransform" && c["anchorMin"][1] == 1 &&
                c["anchorMax"][1] == 1) {
                const float bottom = -c["anchoredPosition"][1].get<float>() +
                                     c["sizeDelta"][1].get<float>() * c["pivot"][1].get<float>();
                lowest = std::max(lowest, bottom);
            }
        }
        for (const auto& child : o.value("children", nlohmann::json::array()))
            walk(child, hud || child.value("name", "") == "NormalModeUi");
    };
    if (scene.is_object()) walk(scene, false);
    return lowest / reference;
}

TEST(LevelsFraming, TheBallStaysInTheLowerMiddleAndTheRoadAheadClearsTheHud) {
    const testsupport::GameRun run = testsupport::RunGame(
        TUMBLIX_BIN, "--headless --autoplay --levels " + std::to_string(kFramedLevels) +
                         " --seconds 3600");
    ASSERT_TRUE(run.ok());
    const nlohmann::json summary = nlohmann::json::parse(run.output, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << "no JSON summary";
    ASSERT_TRUE(summary.contains("framing")) << "the summary reports no framing";
    const nlohmann::json& levels = summary["framing"];
    ASSERT_EQ(levels.size(), static_cast<size_t>(kFramedLevels));

    const float hud = HudBottom();
    ASSERT_GT(hud, 0.05f) << "no HUD row found along the top of the scene";
    long frames = 0, inBand = 0;
    for (const auto& l : levels) {
        const int level = l["index"].get<int>() + 1;
        ASSERT_GT(l["frames"].get<int>(), 600) << "level " << level << " was hardly played";
        frames += l["frames"].get<long>();
        inBand += l["inBand"].get<long>();
        // One level framed badly hides in the total: each keeps most of its frames too.
        EXPECT_GE(l["share"].get<double>(), 0.95)
            << "level " << level << ": the ball sits at " << l["meanFromTop"].get<double>()
            << " of the height on average, at " << l["meanSpeed"].get<double>() << " units/s";
        EXPECT_GE(l["aheadLow"].get<double>(), hud)
            << "level " << level << ": the road ahead hides behind the HUD";
    }
    EXPECT_GE(static_cast<double>(inBand) / frames, 0.98);
}

}  // namespace
