/*
 * Checks that the level-complete image is off on creation and follows Show and Hide.
 */
#include <gtest/gtest.h>

#include "game/LevelComplete.h"
#include "platform/core/Scene.h"
#include "platform/ui/Image.h"

using namespace platform;

TEST(LevelCompleteTest, HiddenAtCreationUntilShown) {
    Scene scene;
    auto g = std::make_unique<GameObject>("LevelComplete");
    auto* lc = g->AddComponent<tumblix::LevelComplete>();
    // Set before the object joins the scene, because the image must be off right after Add.
    lc->image = g->AddComponent<Image>();
    scene.Add(std::move(g));
    EXPECT_FALSE(lc->image->enabled());
    lc->Show();
    EXPECT_TRUE(lc->image->enabled());
    lc->Hide();
    EXPECT_FALSE(lc->image->enabled());
}
