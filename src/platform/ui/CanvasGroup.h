#pragma once
// Fades and blocks a whole UI subtree: alphas multiply down the tree.
#include "platform/core/Component.h"

namespace platform {

class CanvasGroup : public ComponentT<CanvasGroup> {
public:
    static constexpr const char* kTypeName = "CanvasGroup";

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Product of the alphas of the groups on the object and its ancestors.
    static float AlphaOf(const GameObject& g);
    // False when a group on the way up blocks nothing or is not interactable.
    static bool Receives(const GameObject& g);
    void Reflect(FieldVisitor& v) override;
};

}  // namespace platform
