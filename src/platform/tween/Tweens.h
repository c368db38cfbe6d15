#pragma once
// Creates and runs the game's tweens. The frame loop calls Update once per frame after
// the sequences; a tween's first update is the frame after it was made. The tweens are the
// current run context's (platform/run/RunContext.h); without one, the process's own.
#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/FloatTween.h"
#include "platform/tween/TransformTween.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenSequenceHandle.h"

namespace platform {

class Tweens {
public:
    struct State {
        std::vector<std::shared_ptr<Tween>> active;
    };
    // The tweens the statics below make and run; null gives back the process's own.
    static void Use(State* state);
    static State& state();

    // World and local position, local scale, world and local rotation. A missing target
    // logs an error and gives an empty handle.
    static TweenHandle Move(GameObject* target, Vec3 to, float duration);
    static TweenHandle MoveLocal(GameObject* target, Vec3 to, float duration);
    static TweenHandle Scale(GameObject* target, Vec3 to, float duration);
    static TweenHandle Scale(GameObject* target, float to, float duration) {
        return Scale(target, Vec3{to, to, to}, duration);
    }
    static TweenHandle Rotate(GameObject* target, Quat to, float duration);
    static TweenHandle RotateLocal(GameObject* target, Quat to, float duration);
    // A float from what getter returns at the start to `to`; with a target it stops once
    // the target is gone.
    static TweenHandle Float(FloatTween::Getter getter, FloatTween::Setter setter, float to,
                             float duration, const GameObject* target = nullptr);
    static TweenHandle Value(float from, float to, float duration, FloatTween::Setter setter,
                             const GameObject* target = nullptr);
    static TweenSequenceHandle NewSequence();

    // Advances every tween by its clock's step: deltaTime, or unscaledDeltaTime for
    // real-time tweens.
    static void Update(float deltaTime, float unscaledDeltaTime);
    // Kills the tweens animating target (or bound to it).
    static int Kill(const GameObject* target, bool complete = false);
    static void KillAll();
    static int ActiveCount();

private:
    static TweenHandle Add(std::shared_ptr<Tween> t);
    static TweenHandle AddTransform(GameObject* target, TransformTween::Channel channel, Vec3 v,
                                    const Quat* q, float duration);
};

}  // namespace platform
