#pragma once
// Base of every tween: timing (delay, duration, loops, yo-yo, ease), the clock it runs
// on, the object it animates and its completion. Tweens start from the values they find
// when their delay has passed, so chained tweens continue where the previous one ended.
#include <functional>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/tween/Ease.h"

namespace platform {

enum class LoopType { Restart, Yoyo };

class Tween {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Ease ease = Ease::OutQuad;
    float delay = 0;
    // Plays of the tween; -1 repeats for ever.
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    // Runs on real time rather than scaled game time.
    bool realTime = false;
    std::function<void()> onComplete;

    float duration() const { return _duration; }
    // Delay plus every loop; infinite when it repeats for ever.
    double TotalDuration() const;
    bool started() const { return _started; }
    bool finished() const { return _finished; }
    bool killed() const { return _killed; }
    bool inSequence() const { return _inSequence; }
    // Alive: not finished, not killed, and its object (if any) still exists.
    bool IsActive() const;
    double elapsed() const { return _elapsed; }

    // Stops the tween; with complete it jumps to its end and reports completion first.
    void Kill(bool complete = false);

protected:
    Tween(float duration, const GameObject* target);
    GameObject* targetObject() const { return _target.Get(); }
    // Captures the start values, once, when the delay has passed.
    virtual void OnStart() {}
    // Shows the state at an eased progress (0 start, 1 end).
    virtual void Render(double progress) = 0;

private:
    friend class Tweens;
    friend class TweenSequence;
    // Shows the state `time` seconds after the tween began (delay included).
    void Seek(double time);
    void Advance(double dt);
    void Complete();
    bool TargetGone() const { return _hasTarget && !_target; }

    float _duration;
    ObjectHandle _target;
    bool _hasTarget;
    bool _started = false, _finished = false, _killed = false, _inSequence = false;
    double _elapsed = 0;
};

}  // namespace platform
