#pragma once

namespace platform {

// Registers SphereCollider, BoxCollider, MeshCollider, RigidBody and ConstantForce so that
// prefabs can name them.
void RegisterPhysicsComponents();

}  // namespace platform
