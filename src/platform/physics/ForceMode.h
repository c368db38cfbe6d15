#pragma once

namespace platform {

// How RigidBody::AddForce reads its vector: a force or an acceleration acts over the step;
// an impulse or a velocity change acts at once. Acceleration and velocity change ignore mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

}  // namespace platform
