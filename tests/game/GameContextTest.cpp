/*
 * Checks that the hub pointer, the mode flag and the physics world are read through the innermost
 * live context and return to the enclosing one when it ends, and that Reset puts a context and its
 * clock back to defaults.
 */
#include <gtest/gtest.h>

#include "game/CoreServices.h"
#include "game/GameContext.h"
#include "game/Main.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"

using tumblix::CoreServices;
using tumblix::GameContext;
using tumblix::Main;

namespace {

// The static names the game reads are fields of whichever context is current.
TEST(GameContext, TheStaticNamesFollowTheCurrentContext) {
    GameContext outer;
    CoreServices hub;
    CoreServices::Instance = &hub;
    Main::infinityMode = true;
    EXPECT_EQ(outer.services, &hub);
    EXPECT_TRUE(outer.infinityMode);
    EXPECT_EQ(&CoreServices::Instance->levelFrameCount, &hub.levelFrameCount);
    EXPECT_EQ(&*CoreServices::Instance, &hub);
    {
        GameContext inner;
        // The nested context starts from defaults rather than copying the outer one, so the hub
        // and mode set above are hidden until this block ends.
        EXPECT_EQ(static_cast<CoreServices*>(CoreServices::Instance), nullptr);
        EXPECT_FALSE(Main::infinityMode);
        EXPECT_EQ(&platform::PhysicsWorld::Get(), &inner.run().physics());
    }
    EXPECT_EQ(static_cast<CoreServices*>(CoreServices::Instance), &hub);
    EXPECT_TRUE(Main::infinityMode);
    EXPECT_EQ(&platform::PhysicsWorld::Get(), &outer.run().physics());
}

TEST(GameContext, ResetForgetsTheHubTheModeAndTheRun) {
    GameContext context;
    CoreServices hub;
    CoreServices::Instance = &hub;
    Main::infinityMode = true;
    // Moves the clock off its defaults first, otherwise the two time checks below would pass even
    // if Reset ignored it.
    platform::Time::setTimeScale(0);
    platform::Time::BeginFrame(0.1f);
    context.Reset();
    EXPECT_EQ(context.services, nullptr);
    EXPECT_FALSE(Main::infinityMode);
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_EQ(platform::Time::frameCount(), 0);
}

}  // namespace
