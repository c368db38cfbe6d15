#pragma once
// Tweens placed on one timeline: Append starts after everything so far, Join with the
// last appended one; intervals and callbacks in between. Sequences play linearly unless
// given an ease, and may loop and yo-yo like any tween.
#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/Tween.h"

namespace platform {

class TweenSequence final : public Tween {
public:
    TweenSequence();

    // False (with an error logged) when the tween cannot be placed: the sequence already
    // started, or the tween is running, placed elsewhere, dead or repeats for ever.
    bool Append(const std::shared_ptr<Tween>& tween);
    bool Join(const std::shared_ptr<Tween>& tween);
    bool AppendInterval(float seconds);
    bool AppendCallback(std::function<void()> callback);

protected:
    void Render(double progress) override;

private:
    struct Item {
        std::shared_ptr<Tween> tween;
        double at;
    };
    struct Callback {
        std::function<void()> fn;
        double at;
        bool fired;
    };
    bool Place(const std::shared_ptr<Tween>& tween, double at);
    bool CanChange(const char* what) const;

    std::vector<Item> _items;
    std::vector<Callback> _callbacks;
    double _length = 0;
    double _lastAt = 0;
    double _lastTime = 0;
};

}  // namespace platform
