/*
 * Works out an object's world pose by recursing up the owner's parent chain, with no world value
 * cached. Setters that take world values convert them into the parent's space, store only the
 * local result and then call Changed, so the whole subtree learns of the move. A world read
 * therefore costs a step per ancestor, and a write a visit per descendant.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"

namespace platform {

Transform* Transform::parent() const {
    GameObject* p = _owner->parent();
    return p ? &p->transform() : nullptr;
}

// Descendants are counted too: their local values stay put, but their world pose has moved.
void Transform::Changed() {
    ++_changes;
    for (auto& c : _owner->children()) c->transform().Changed();
}

void Transform::SetLocalPosition(Vec3 p) { _localPosition = p; Changed(); }
void Transform::SetLocalRotation(Quat q) { _localRotation = Normalize(q); Changed(); }
void Transform::SetLocalScale(Vec3 s) { _localScale = s; Changed(); }

Mat4 Transform::localToWorldMatrix() const {
    Mat4 local = Mat4::TRS(_localPosition, _localRotation, _localScale);
    Transform* p = parent();
    return p ? p->localToWorldMatrix() * local : local;
}

Mat4 Transform::worldToLocalMatrix() const { return Inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(_localPosition) : _localPosition;
}

Quat Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * _localRotation : _localRotation;
}

// Multiplies axis by axis and ignores the rotations between levels, so it is only approximate
// under a rotated, unevenly scaled parent.
Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Scale(p->lossyScale(), _localScale) : _localScale;
}

void Transform::SetPosition(Vec3 pos) {
    Transform* p = parent();
    _localPosition = p ? p->InverseTransformPoint(pos) : pos;
    Changed();
}

void Transform::SetRotation(Quat q) {
    Transform* p = parent();
    // World is parent times local, so the parent's inverse goes on the left.
    _localRotation = Normalize(p ? Inverse(p->rotation()) * q : q);
    Changed();
}

void Transform::SetPositionAndRotation(Vec3 pos, Quat q) {
    Transform* p = parent();
    _localPosition = p ? p->InverseTransformPoint(pos) : pos;
    _localRotation = Normalize(p ? Inverse(p->rotation()) * q : q);
    Changed();
}

Vec3 Transform::TransformPoint(Vec3 pt) const {
    Vec3 local = _localRotation * Scale(_localScale, pt) + _localPosition;
    Transform* p = parent();
    return p ? p->TransformPoint(local) : local;
}

// Undoes the ancestors first, then this level in the reverse order of TransformPoint: translation,
// rotation, scale.
Vec3 Transform::InverseTransformPoint(Vec3 pt) const {
    Transform* p = parent();
    Vec3 inParent = p ? p->InverseTransformPoint(pt) : pt;
    Vec3 v = Inverse(_localRotation) * (inParent - _localPosition);
    // An axis scaled to zero cannot be undone and yields 0: 6 at scale 2 gives 3, at scale 0 gives
    // 0.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, _localScale.x), div(v.y, _localScale.y), div(v.z, _localScale.z)};
}

Vec3 Transform::TransformDirection(Vec3 d) const { return rotation() * d; }
Vec3 Transform::InverseTransformDirection(Vec3 d) const { return Inverse(rotation()) * d; }

void Transform::LookAt(Vec3 target, Vec3 up) {
    Vec3 dir = target - position();
    // A target at the transform's own position gives no direction, so the rotation is kept.
    if (SqrLength(dir) > 0) SetRotation(LookRotation(dir, up));
}

}  // namespace platform
