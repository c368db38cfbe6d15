/*
 * Feeds a setter values between two ends; OnStart must run before Render, because the getter form
 * learns its start only there.
 */
#include "platform/tween/FloatTween.h"

#include <utility>

namespace platform {

FloatTween::FloatTween(Getter getter, Setter setter, float to, float duration,
                       const GameObject* target)
    : Tween(duration, target), _getter(std::move(getter)), _setter(std::move(setter)), _to(to) {}

FloatTween::FloatTween(float from, float to, float duration, Setter setter,
                       const GameObject* target)
    : Tween(duration, target), _setter(std::move(setter)), _from(from), _to(to) {}

void FloatTween::OnStart() {
    // The other constructor leaves the getter empty and keeps its fixed _from.
    if (_getter) _from = _getter();
}

void FloatTween::Render(double progress) {
    if (_setter) _setter(Lerp(_from, _to, static_cast<float>(progress)));
}

}  // namespace platform
