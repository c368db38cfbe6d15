#pragma once
// What one run of the game shares: the clock, the physics world, the tweens and the step
// sequences. Time, Tweens, Sequences and PhysicsWorld::Get are views into the current
// context. The process has one of its own, current whenever no other is; a context made
// here owns fresh pieces and is current while it lives, so a test starts from nothing
// that an earlier one left behind.
#include <memory>

#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/tween/Tweens.h"

namespace platform {

class ManualCoroutineRunner;
class PhysicsWorld;

class RunContext {
public:
    static constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

    // A fresh clock, world, tweens and sequences; current until destroyed, when the one
    // current before comes back.
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    static RunContext& Current();
    // The process's own pieces (what the statics used before any context was made).
    static RunContext& Process();

    Time::State& time() const { return *_time; }
    Tweens::State& tweens() const { return *_tweens; }
    PhysicsWorld& physics() const { return *_physics; }
    ManualCoroutineRunner& sequences() const { return *_sequences; }
    bool current() const { return &Current() == this; }

    // Back to the start of a run: the clock at zero with time scale 1 (the target frame
    // rate stays), no tweens, no sequences, an empty physics world with the default
    // gravity.
    void Reset();

private:
    struct Pieces;
    struct ProcessTag {};
    explicit RunContext(ProcessTag);
    // Points the static facades at this context's pieces.
    void Bind() const;

    std::unique_ptr<Pieces> _own;
    RunContext* _previous = nullptr;
    Time::State* _time = nullptr;
    PhysicsWorld* _physics = nullptr;
    ManualCoroutineRunner* _sequences = nullptr;
    Tweens::State* _tweens = nullptr;
};

}  // namespace platform
