/*
 * Drives a RewardButton by hand and checks its colours, icons and press callback. The fixture
 * builds the object tree, fills in the button's fields and calls ManualStart; the tests then feed
 * it frames through ManualUpdate, with a ready flag and the seconds passed, and presses through
 * OnPointerDown.
 */
#include <gtest/gtest.h>

#include "game/RewardButton.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

using namespace platform;
using tumblix::RewardButton;

namespace {

// The scene owns the object, so button is a plain pointer that lives as long as the fixture. The
// callback captures this, so the fixture must not be copied or moved.
struct RewardFixture {
    Scene scene;
    RewardButton* button = nullptr;
    int presses = 0;
    const Color base{0.2f, 0.6f, 1, 1};
    const Color movie{1, 0.9f, 0.1f, 1};

    RewardFixture() {
        auto g = std::make_unique<GameObject>("Reward");
        button = g->AddComponent<RewardButton>();
        button->baseImage = g->AddComponent<Image>();
        // Both colours are set before ManualStart, since the ready state has to bring exactly
        // these back after a tint.
        button->baseImage->color = base;
        button->movieIcon = g->CreateChild("Movie")->AddComponent<Image>();
        button->movieIcon->color = movie;
        button->loadingIcon = g->CreateChild("Loading")->AddComponent<Image>();
        button->text = g->CreateChild("Text")->AddComponent<Label>();
        button->inactiveColorTint = {0.4f, 0.4f, 0.4f, 1};
        scene.Add(std::move(g));
        button->ManualStart([this] { ++presses; }, false, "FREE!", nullptr);
    }
};

}  // namespace

TEST(RewardButtonTest, NotReadyIgnoresPressesAndSpinsTheLoadingIcon) {
    RewardFixture f;
    EXPECT_EQ(f.button->text->text, "FREE!");
    f.button->ManualUpdate(false, 0.25f);
    EXPECT_EQ(f.button->baseImage->color, f.button->inactiveColorTint);
    EXPECT_EQ(f.button->movieIcon->color, f.button->inactiveColorTint);
    EXPECT_TRUE(f.button->loadingIcon->enabled());
    // A step of 0.25 s gives 90 degrees, a rate of one turn per second, so the x axis lands on y.
    const Vec3 turned =
        f.button->loadingIcon->gameObject()->transform().localRotation() * Vec3{1, 0, 0};
    EXPECT_NEAR(turned.x, 0, 1e-5f);  // a quarter turn about z
    EXPECT_NEAR(turned.y, 1, 1e-5f);

    f.button->OnPointerDown({});
    EXPECT_EQ(f.presses, 0);
}

TEST(RewardButtonTest, ReadyRestoresColoursAndTakesOnePressUntilReset) {
    RewardFixture f;
    f.button->ManualUpdate(false, 0.1f);
    f.button->ManualUpdate(true, 0.1f);
    EXPECT_EQ(f.button->baseImage->color, f.base);
    EXPECT_EQ(f.button->movieIcon->color, f.movie);
    EXPECT_FALSE(f.button->loadingIcon->enabled());

    f.button->OnPointerDown({});
    EXPECT_EQ(f.presses, 1);
    f.button->SetPressed(true);  // the owner marks the press
    f.button->ManualUpdate(true, 0.1f);
    EXPECT_EQ(f.button->baseImage->color, f.button->inactiveColorTint);
    // A pressed button is tinted like one that is not ready, but shows no loading icon.
    EXPECT_FALSE(f.button->loadingIcon->enabled());
    f.button->OnPointerDown({});
    EXPECT_EQ(f.presses, 1);

    // Reset clears the press but not the readiness from the last ManualUpdate, so the next press
    // counts without another frame.
    f.button->Reset();
    f.button->OnPointerDown({});
    EXPECT_EQ(f.presses, 2);
}

TEST(RewardButtonTest, AFreeButtonHidesItsMovieIconAndAHiddenButtonIgnoresPresses) {
    RewardFixture f;
    f.button->ManualStart([&] { ++f.presses; }, true, "", nullptr);
    EXPECT_FALSE(f.button->movieIcon->gameObject()->activeSelf());
    EXPECT_EQ(f.button->text->text, "FREE!");  // an empty override keeps the text
    // Ready and not pressed, so being hidden is the one thing left that can block the press.
    f.button->ManualUpdate(true, 0);
    f.button->gameObject()->SetActive(false);
    f.button->OnPointerDown({});
    EXPECT_EQ(f.presses, 0);
}
