/*
 * Forwards chained settings to a tween through a weak pointer, locking it for each call and doing
 * nothing once it is gone. Delay, loops and loop type pass through Settable, which refuses them
 * after the start or after placing, because a sequence has by then measured the tween's total
 * duration. Ease, clock and callback stay open to change, since they are read while the tween
 * runs.
 */
#include "platform/tween/TweenHandle.h"

#include <utility>

#include "platform/core/Log.h"

namespace platform {
namespace {
// Timing is fixed once a tween runs or has its place on a sequence's timeline.
Tween* Settable(const std::weak_ptr<Tween>& w, const char* what) {
    auto t = w.lock();
    if (!t || !t->IsActive()) return nullptr;
    if (t->started() || t->inSequence()) {
        Log::Warning(std::string("Tween: ") + what + " ignored on a running or placed tween");
        return nullptr;
    }
    return t.get();
}
}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto t = _tween.lock()) t->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (Tween* t = Settable(_tween, "SetLoops")) {
        // Zero would mean no plays, so it becomes 1; -5 becomes -1, the endless form.
        t->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        t->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (Tween* t = Settable(_tween, "SetDelay")) t->delay = seconds > 0 ? seconds : 0;
    return *this;
}

TweenHandle& TweenHandle::SetRealTime(bool realTime) {
    if (auto t = _tween.lock()) t->realTime = realTime;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (auto t = _tween.lock()) t->onComplete = std::move(callback);
    return *this;
}

bool TweenHandle::IsActive() const {
    auto t = _tween.lock();
    return t && t->IsActive();
}

void TweenHandle::Kill(bool complete) {
    if (auto t = _tween.lock()) t->Kill(complete);
}

}  // namespace platform
