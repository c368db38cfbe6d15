/*
 * Clicks a VibrationToggle through its Button and checks that each click flips the state, swaps
 * the icon and reports the new value, also after a second ManualStart.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/VibrationToggle.h"
#include "platform/core/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

using namespace platform;
using tumblix::VibrationToggle;

TEST(VibrationToggleTest, ClicksFlipTheStateReportItAndSwapTheIcon) {
    GameObject g("Vibration");
    auto* toggle = g.AddComponent<VibrationToggle>();
    toggle->button = g.AddComponent<Button>();
    toggle->iconImage = g.AddComponent<Image>();
    toggle->iconSpriteOn = std::make_shared<Sprite>();
    toggle->iconSpriteOff = std::make_shared<Sprite>();

    std::vector<bool> reported;
    toggle->ManualStart(true, [&](bool on) { reported.push_back(on); });
    // The icon is right as soon as ManualStart returns, before any click.
    EXPECT_EQ(toggle->iconImage->sprite, toggle->iconSpriteOn);

    toggle->button->onClick.Invoke();
    EXPECT_FALSE(toggle->on);
    EXPECT_EQ(toggle->iconImage->sprite, toggle->iconSpriteOff);
    toggle->button->onClick.Invoke();
    EXPECT_EQ(toggle->iconImage->sprite, toggle->iconSpriteOn);
    // Two entries for two clicks: the starting state itself is not reported.
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));

    // Started again (a scene restart): one handler, one flip per click.
    toggle->ManualStart(false, [&](bool on) { reported.push_back(on); });
    toggle->button->onClick.Invoke();
    // If the first handler were still attached, one click would flip the state twice and leave it
    // off.
    EXPECT_TRUE(toggle->on);
    EXPECT_EQ(reported.back(), true);
    EXPECT_EQ(toggle->button->onClick.listenerCount(), 1u);
}
