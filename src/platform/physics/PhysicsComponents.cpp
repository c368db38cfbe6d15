/*
 * Hands the physics component types to the shared ComponentRegistry, one static call per type; it
 * has to run before a prefab that names one of them is loaded.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConstantForce.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace platform {

void RegisterPhysicsComponents() {
    ComponentRegistry::Register<SphereCollider>();
    ComponentRegistry::Register<BoxCollider>();
    ComponentRegistry::Register<MeshCollider>();
    ComponentRegistry::Register<RigidBody>();
    ComponentRegistry::Register<ConstantForce>();
}

}  // namespace platform
