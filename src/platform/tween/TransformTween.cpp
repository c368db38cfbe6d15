/*
 * Carries one channel of an object's transform from its value at the start to a fixed end. OnStart
 * records the start value and Render blends from it, so the order matters. Both ask for the target
 * again and do nothing when it is gone.
 */
#include "platform/tween/TransformTween.h"

namespace platform {

// Meant for the position and scale channels; a rotation channel would read _toRot, which is not
// set here.
TransformTween::TransformTween(GameObject* target, Channel channel, Vec3 to, float duration)
    : Tween(duration, target), _channel(channel), _toVec(to) {}

// Meant for the two rotation channels, the only ones that read _toRot.
TransformTween::TransformTween(GameObject* target, Channel channel, Quat to, float duration)
    : Tween(duration, target), _channel(channel), _toRot(to) {}

void TransformTween::OnStart() {
    GameObject* g = targetObject();
    if (!g) return;
    Transform& t = g->transform();
    switch (_channel) {
        case Channel::Position:
            _fromVec = t.position();
            break;
        case Channel::LocalPosition:
            _fromVec = t.localPosition();
            break;
        case Channel::LocalScale:
            _fromVec = t.localScale();
            break;
        case Channel::Rotation:
            _fromRot = t.rotation();
            break;
        case Channel::LocalRotation:
            _fromRot = t.localRotation();
            break;
    }
}

void TransformTween::Render(double progress) {
    GameObject* g = targetObject();
    if (!g) return;
    Transform& t = g->transform();
    auto p = static_cast<float>(progress);
    switch (_channel) {
        case Channel::Position:
            t.SetPosition(Lerp(_fromVec, _toVec, p));
            break;
        case Channel::LocalPosition:
            t.SetLocalPosition(Lerp(_fromVec, _toVec, p));
            break;
        case Channel::LocalScale:
            t.SetLocalScale(Lerp(_fromVec, _toVec, p));
            break;
        case Channel::Rotation:
            // Slerp follows the arc between the rotations, so the values in between remain
            // rotations.
            t.SetRotation(Slerp(_fromRot, _toRot, p));
            break;
        case Channel::LocalRotation:
            t.SetLocalRotation(Slerp(_fromRot, _toRot, p));
            break;
    }
}

}  // namespace platform
