/*
 * Combines the enabled groups on an object and its ancestors, walking parents up to the root on
 * each call.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/GameObject.h"

namespace platform {

// Two nested groups at 0.5 give 0.25; with no group the result is 1.
float CanvasGroup::AlphaOf(const GameObject& g) {
    float a = 1;
    for (const GameObject* p = &g; p; p = p->parent())
        for (auto* cg : p->GetComponents<CanvasGroup>())
            if (cg->enabled()) a *= Clamp01(cg->alpha);
    return a;
}

// One enabled group with either flag off is enough to refuse pointers; alpha plays no part.
bool CanvasGroup::Receives(const GameObject& g) {
    for (const GameObject* p = &g; p; p = p->parent())
        for (auto* cg : p->GetComponents<CanvasGroup>())
            if (cg->enabled() && (!cg->blocksRaycasts || !cg->interactable)) return false;
    return true;
}

void CanvasGroup::Reflect(FieldVisitor& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
}

}  // namespace platform
