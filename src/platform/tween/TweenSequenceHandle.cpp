/*
 * Passes the building calls on to the sequence behind a weak handle and returns itself for
 * chaining. The success flag of each call is dropped, so a refused placement shows only in the log
 * and the chain goes on.
 */
#include "platform/tween/TweenSequenceHandle.h"

#include <utility>

#include "platform/tween/TweenSequence.h"

namespace platform {

TweenSequenceHandle::TweenSequenceHandle(const std::shared_ptr<TweenSequence>& s)
    : TweenHandle(std::weak_ptr<Tween>(s)) {}

std::shared_ptr<TweenSequence> TweenSequenceHandle::Sequence() const {
    // The cast relies on the constructor accepting nothing but a TweenSequence; an empty handle
    // gives null, which the callers test.
    return std::static_pointer_cast<TweenSequence>(Get());
}

TweenSequenceHandle& TweenSequenceHandle::Append(const TweenHandle& tween) {
    if (auto s = Sequence()) s->Append(tween.Get());
    return *this;
}

TweenSequenceHandle& TweenSequenceHandle::Join(const TweenHandle& tween) {
    if (auto s = Sequence()) s->Join(tween.Get());
    return *this;
}

TweenSequenceHandle& TweenSequenceHandle::AppendInterval(float seconds) {
    if (auto s = Sequence()) s->AppendInterval(seconds);
    return *this;
}

TweenSequenceHandle& TweenSequenceHandle::AppendCallback(std::function<void()> callback) {
    if (auto s = Sequence()) s->AppendCallback(std::move(callback));
    return *this;
}

}  // namespace platform
