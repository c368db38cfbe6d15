#pragma once
// Moves, scales or rotates a transform from the value it has when the tween starts.
#include "platform/tween/Tween.h"

namespace platform {

class TransformTween final : public Tween {
public:
    enum class Channel { Position, LocalPosition, LocalScale, Rotation, LocalRotation };

    TransformTween(GameObject* target, Channel channel, Vec3 to, float duration);
    TransformTween(GameObject* target, Channel channel, Quat to, float duration);

    Channel channel() const { return _channel; }

protected:
    void OnStart() override;
    void Render(double progress) override;

private:
    Channel _channel;
    Vec3 _fromVec{}, _toVec{};
    Quat _fromRot{}, _toRot{};
};

}  // namespace platform
