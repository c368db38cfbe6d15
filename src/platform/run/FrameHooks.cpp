/*
 * Registers the chosen steps on a frame loop; the lambdas capture nothing and look up the world
 * and the times when they run, so a context made current after Install is the one stepped.
 */
#include "platform/run/FrameHooks.h"

#include "platform/core/FrameLoop.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/sequence/Sequences.h"
#include "platform/tween/Tweens.h"

namespace platform {

void FrameHooks::Install(FrameLoop& loop, unsigned hooks) {
    using Phase = FrameLoop::Phase;
    if (hooks & kPhysics)
        loop.AddHook(Phase::FixedStep, [] { PhysicsWorld::Get().Step(Time::fixedDeltaTime()); });
    if (hooks & kSequences) loop.AddHook(Phase::AfterUpdate, [] { Sequences::Step(); });
    if (hooks & kTweens)
        loop.AddHook(Phase::Tweens,
                     [] { Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

}  // namespace platform
