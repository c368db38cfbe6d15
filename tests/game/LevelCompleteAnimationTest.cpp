/*
 * Checks that LevelCompleteAnimation plays the right animator state at the speed it is given.
 */
#include <gtest/gtest.h>

#include "game/LevelCompleteAnimation.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Animator.h"

using namespace platform;

TEST(LevelCompleteAnimationTest, PlaysTheStartAndEndClipsAtTheGivenSpeed) {
    GameObject g("Banner");
    auto* anim = g.AddComponent<tumblix::LevelCompleteAnimation>();
    anim->_animator = g.AddComponent<Animator>();
    AnimationClip clip;
    clip.length = 0.5f;
    // The states must exist under exactly these names, as the checks compare currentState() with
    // them.
    anim->_animator->AddState("Start", clip);
    anim->_animator->AddState("End", clip);

    anim->PlayStart(2);
    EXPECT_EQ(anim->_animator->currentState(), "Start");
    EXPECT_EQ(anim->_animator->speed, 2);
    EXPECT_TRUE(anim->_animator->isPlaying());
    anim->PlayEnd(1);
    EXPECT_EQ(anim->_animator->currentState(), "End");
    EXPECT_EQ(anim->_animator->speed, 1);
}
