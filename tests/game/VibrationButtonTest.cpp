/*
 * Starts a VibrationButton twice and clicks it through its Button, checking the scale, the icon
 * and the reported state after each step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/VibrationButton.h"
#include "platform/core/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace platform;
using tumblix::VibrationButton;

TEST(VibrationButtonTest, StartReplacesClickHandlersAndScalesByVisibility) {
    GameObject g("Vibration");
    auto* vb = g.AddComponent<VibrationButton>();
    vb->root = g.AddComponent<RectTransform>();
    vb->button = g.AddComponent<Button>();
    vb->iconImage = g.AddComponent<Image>();
    vb->onSprite = std::make_shared<Sprite>();
    vb->offSprite = std::make_shared<Sprite>();
    int foreign = 0;
    vb->button->onClick.AddListener([&] { ++foreign; });

    std::vector<bool> reported;
    vb->ManunalStart(false, false, [&](bool on) { reported.push_back(on); });
    // Hidden means a scale of zero: the object stays active, and its click event still works
    // below.
    EXPECT_EQ(g.transform().localScale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(vb->iconImage->sprite, vb->offSprite);

    vb->button->onClick.Invoke();
    // The listener added before the start was dropped by it, so only the button's own handler
    // runs.
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(vb->iconImage->sprite, vb->onSprite);
    EXPECT_EQ(reported, std::vector<bool>{true});

    // Starting again with the state on makes the next click turn it off.
    vb->ManunalStart(true, true, nullptr);
    EXPECT_EQ(g.transform().localScale(), (Vec3{1, 1, 1}));
    vb->button->onClick.Invoke();  // no callback set: only the state and icon change
    EXPECT_FALSE(vb->on);
    EXPECT_EQ(vb->iconImage->sprite, vb->offSprite);
}
