#pragma once
// Drives a float through a setter: from a fixed value, or from what the getter returns
// when the tween starts. With a target object it stops once that object is gone.
#include <functional>

#include "platform/tween/Tween.h"

namespace platform {

class FloatTween final : public Tween {
public:
    using Getter = std::function<float()>;
    using Setter = std::function<void(float)>;

    FloatTween(Getter getter, Setter setter, float to, float duration,
               const GameObject* target = nullptr);
    FloatTween(float from, float to, float duration, Setter setter,
               const GameObject* target = nullptr);

protected:
    void OnStart() override;
    void Render(double progress) override;

private:
    Getter _getter;
    Setter _setter;
    float _from = 0, _to = 0;
};

}  // namespace platform
