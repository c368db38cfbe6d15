#pragma once
// A caller's hold on a tween that the tween system owns. It never keeps the tween alive:
// once the tween has finished or been killed every call does nothing.
#include <functional>
#include <memory>

#include "platform/tween/Tween.h"

namespace platform {

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<Tween> t) : _tween(std::move(t)) {}

    TweenHandle& SetEase(Ease ease);
    // loops plays of the tween (-1: for ever); yo-yo plays every second one backwards.
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenHandle& SetDelay(float seconds);
    // Real time instead of scaled game time.
    TweenHandle& SetRealTime(bool realTime = true);
    TweenHandle& OnComplete(std::function<void()> callback);

    bool IsActive() const;
    void Kill(bool complete = false);
    std::shared_ptr<Tween> Get() const { return _tween.lock(); }

private:
    std::weak_ptr<Tween> _tween;
};

}  // namespace platform
