#pragma once
// Adds its force and torque to the RigidBody on the same object before every step.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class ConstantForce : public ComponentT<ConstantForce> {
public:
    static constexpr const char* kTypeName = "ConstantForce";
    Vec3 force;          // world axes
    Vec3 relativeForce;  // the body's axes
    Vec3 torque;
    Vec3 relativeTorque;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace platform
