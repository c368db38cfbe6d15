/*
 * Registers the component with the physics world while it is enabled and reflects its four
 * vectors; no force is applied here.
 */
#include "platform/physics/ConstantForce.h"

#include "platform/physics/PhysicsWorld.h"

namespace platform {

void ConstantForce::Reflect(FieldVisitor& v) {
    v("force", force);
    v("relativeForce", relativeForce);
    v("torque", torque);
    v("relativeTorque", relativeTorque);
}

void ConstantForce::OnEnable() { PhysicsWorld::Get().AddConstantForce(this); }
void ConstantForce::OnDisable() { PhysicsWorld::Get().RemoveConstantForce(this); }
// Keeps the world from holding a dangling pointer.
void ConstantForce::OnDestroy() { PhysicsWorld::Get().RemoveConstantForce(this); }

}  // namespace platform
