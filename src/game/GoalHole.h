#pragma once
#include "platform/core/Component.h"

namespace platform {
class Collider;
}

namespace tumblix {

// One hole of the goal stage: its number, its floor and the volume inside it.
class GoalHole : public platform::ComponentT<GoalHole> {
public:
    static constexpr const char* kTypeName = "GoalHole";
    int number = 0;
    platform::Collider* bottomCollider = nullptr;
    platform::Collider* triggerCollider = nullptr;

    int Number() const { return number; }
    // The floor comes up to just below the hole's volume.
    void FillHole();

    void Reflect(platform::FieldVisitor& v) override;
};

}  // namespace tumblix
