/*
 * Holds the list of running tweens and moves it forward once per Update. The factories build a
 * tween, push it on the list, which owns it, and return a weak handle. Update walks the list by
 * index, advances each tween on its chosen clock and afterwards sweeps out those that ended or
 * were placed in a sequence. The list belongs to whichever State is current, so Use must be called
 * before the tweens meant for that state are made.
 */
#include "platform/tween/Tweens.h"

#include <exception>
#include <utility>

#include "platform/core/Log.h"
#include "platform/tween/TweenSequence.h"

namespace platform {
namespace {
Tweens::State& ProcessTweens() {
    static Tweens::State tweens;
    return tweens;
}
Tweens::State* current = nullptr;
std::vector<std::shared_ptr<Tween>>& Active() { return Tweens::state().active; }
}  // namespace

void Tweens::Use(State* state) { current = state; }
Tweens::State& Tweens::state() { return current ? *current : ProcessTweens(); }

TweenHandle Tweens::Add(std::shared_ptr<Tween> t) {
    // The weak reference is taken before the move below empties t.
    TweenHandle h{std::weak_ptr<Tween>(t)};
    Active().push_back(std::move(t));
    return h;
}

TweenHandle Tweens::AddTransform(GameObject* target, TransformTween::Channel channel, Vec3 v,
                                 const Quat* q, float duration) {
    if (!target) {
        Log::Error("Tweens: no target object");
        return {};
    }
    // A non-null q selects the rotation constructor, and v is then ignored.
    if (q) return Add(std::make_shared<TransformTween>(target, channel, *q, duration));
    return Add(std::make_shared<TransformTween>(target, channel, v, duration));
}

TweenHandle Tweens::Move(GameObject* target, Vec3 to, float duration) {
    return AddTransform(target, TransformTween::Channel::Position, to, nullptr, duration);
}
TweenHandle Tweens::MoveLocal(GameObject* target, Vec3 to, float duration) {
    return AddTransform(target, TransformTween::Channel::LocalPosition, to, nullptr, duration);
}
TweenHandle Tweens::Scale(GameObject* target, Vec3 to, float duration) {
    return AddTransform(target, TransformTween::Channel::LocalScale, to, nullptr, duration);
}
TweenHandle Tweens::Rotate(GameObject* target, Quat to, float duration) {
    return AddTransform(target, TransformTween::Channel::Rotation, {}, &to, duration);
}
TweenHandle Tweens::RotateLocal(GameObject* target, Quat to, float duration) {
    return AddTransform(target, TransformTween::Channel::LocalRotation, {}, &to, duration);
}

TweenHandle Tweens::Float(FloatTween::Getter getter, FloatTween::Setter setter, float to,
                          float duration, const GameObject* target) {
    return Add(
        std::make_shared<FloatTween>(std::move(getter), std::move(setter), to, duration, target));
}

TweenHandle Tweens::Value(float from, float to, float duration, FloatTween::Setter setter,
                          const GameObject* target) {
    return Add(std::make_shared<FloatTween>(from, to, duration, std::move(setter), target));
}

TweenSequenceHandle Tweens::NewSequence() {
    auto s = std::make_shared<TweenSequence>();
    TweenSequenceHandle h(s);
    Active().push_back(std::move(s));
    return h;
}

void Tweens::Update(float deltaTime, float unscaledDeltaTime) {
    auto& active = Active();
    // Tweens made during this update start with the next one.
    size_t n = active.size();
    // A callback may KillAll, which empties the list under this walk.
    for (size_t i = 0; i < n && i < active.size(); ++i) {
        // The shared copy keeps the tween alive if its callback clears the list, and an index
        // stays usable when a callback adds a tween and the vector reallocates.
        std::shared_ptr<Tween> t = active[i];
        if (!t->IsActive() || t->inSequence()) continue;
        try {
            t->Advance(t->realTime ? unscaledDeltaTime : deltaTime);
        } catch (const std::exception& e) {
            // An exception that escapes Advance ends this tween alone and the walk goes on. One
            // thrown by onComplete does not get here, because Complete catches it.
            Log::Exception(e, "tween");
            t->_killed = true;
        } catch (...) {
            Log::Exception("unknown error", "tween");
            t->_killed = true;
        }
    }
    // Placed tweens leave the list because their sequence now owns and seeks them. Removing after
    // the walk keeps the indexes above steady.
    std::erase_if(active, [](const std::shared_ptr<Tween>& t) {
        return t->inSequence() || t->finished() || t->killed() || t->TargetGone();
    });
}

int Tweens::Kill(const GameObject* target, bool complete) {
    if (!target) return 0;
    int count = 0;
    // Copied: a completion callback may make or kill tweens.
    auto snapshot = Active();
    for (auto& t : snapshot) {
        // A sequence has no target and a placed tween is passed over, so neither is killed by
        // object. Activity is tested at each turn because an earlier callback may have ended a
        // tween in the snapshot.
        if (t->inSequence() || !t->IsActive() || !t->_hasTarget || t->_target.id() != target->id())
            continue;
        t->Kill(complete);
        ++count;
    }
    return count;
}

void Tweens::KillAll() {
    auto snapshot = std::move(Active());
    Active().clear();
    // Setting the flag directly skips completion. Tweens inside a sequence stop too, since a
    // killed sequence no longer seeks them.
    for (auto& t : snapshot) t->_killed = true;
}

int Tweens::ActiveCount() {
    int count = 0;
    // Ended tweens stay listed until the next Update, so the list's size alone would count too
    // many.
    for (auto& t : Active())
        if (t->IsActive() && !t->inSequence()) ++count;
    return count;
}

}  // namespace platform
