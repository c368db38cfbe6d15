/*
 * Holds one object's pose and offers it in local and in world terms. Setters for either kind end
 * in Changed, which bumps a counter on this transform and on all its descendants. Shorthands such
 * as Translate, Rotate and LookAt go through those setters, so they are counted as well.
 */
#pragma once
// Local position, rotation and scale under a parent. World values are computed on
// demand from the parent chain.
#include "platform/core/Math.h"

namespace platform {

class GameObject;

class Transform {
public:
    // The owner is kept as a plain pointer and parent() dereferences it unchecked, so it must be
    // non-null and outlive the transform.
    explicit Transform(GameObject* owner) : _owner(owner) {}

    GameObject* gameObject() const { return _owner; }
    Transform* parent() const;

    Vec3 localPosition() const { return _localPosition; }
    Quat localRotation() const { return _localRotation; }
    Vec3 localScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Euler(deg)); }
    Vec3 localEulerAngles() const { return ToEuler(_localRotation); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return ToEuler(rotation()); }

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const;
    Vec3 InverseTransformDirection(Vec3 d) const;
    // The delta runs along world axes, whatever the rotation.
    void Translate(Vec3 delta) { SetPosition(position() + delta); }
    // Multiplying on the right turns about the transform's own axes, not the parent's.
    void Rotate(Vec3 eulerDeg) { SetLocalRotation(_localRotation * Euler(eulerDeg)); }
    void LookAt(Vec3 target, Vec3 up = Vec3::Up());

    // Counts every change here or above; physics uses it to notice teleports.
    unsigned changeCount() const { return _changes; }

private:
    friend class GameObject;
    friend class Scene;
    void Changed();

    GameObject* _owner;
    Vec3 _localPosition{};
    Quat _localRotation{};
    Vec3 _localScale{1, 1, 1};
    // Unsigned, so it wraps round to 0; compare for inequality, not for greater.
    unsigned _changes = 0;
};

}  // namespace platform
