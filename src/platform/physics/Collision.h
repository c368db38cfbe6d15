#pragma once
// What a contact callback receives: the other side of a touching pair.
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class Collider;
class GameObject;
class RigidBody;

struct ContactPoint {
    Vec3 point;
    // Points from the other collider towards the receiver.
    Vec3 normal;
    // Negative while the shapes overlap.
    float separation = 0;
};

struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    RigidBody* rigidbody = nullptr;    // the other collider's body, null when static
    // The other side's velocity minus the receiver's at the first contact point, taken
    // before the step resolved the contact.
    Vec3 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

}  // namespace platform
