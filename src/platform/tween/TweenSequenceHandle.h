#pragma once
// A TweenHandle on a sequence, with the calls that build its timeline.
#include <functional>

#include "platform/tween/TweenHandle.h"

namespace platform {

class TweenSequence;

class TweenSequenceHandle : public TweenHandle {
public:
    TweenSequenceHandle() = default;
    explicit TweenSequenceHandle(const std::shared_ptr<TweenSequence>& s);

    TweenSequenceHandle& Append(const TweenHandle& tween);
    TweenSequenceHandle& Join(const TweenHandle& tween);
    TweenSequenceHandle& AppendInterval(float seconds);
    TweenSequenceHandle& AppendCallback(std::function<void()> callback);

private:
    std::shared_ptr<TweenSequence> Sequence() const;
};

}  // namespace platform
