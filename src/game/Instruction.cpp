/*
 * Runs a looping finger hint: Show restarts the clock and draws the first position at once, then
 * ManualUpdate moves and fades the picture for as long as the root is active in the hierarchy.
 */
#include "game/Instruction.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace tumblix {

void Instruction::Reflect(platform::FieldVisitor& v) {
    v("start", start);
    v("end", end);
    v("moveDuration", moveDuration);
    v("root", root);
    v("fingerImage", fingerImage);
}

void Instruction::Show() {
    if (root) root->SetActive(true);
    time = 0;
    ManualUpdate(0);
}

void Instruction::Hide() {
    if (root) root->SetActive(false);
}

bool Instruction::Visible() const { return root && root->activeInHierarchy(); }

void Instruction::ManualUpdate(float deltaTime) {
    if (!Visible()) return;
    time += deltaTime;
    const float p = time / moveDuration;
    const float f = p - std::trunc(p);
    // Eases out: halfway through a period f is 0.5 and e is 0.75, so the finger is three quarters
    // along and its alpha is 0.25.
    const float e = 1.0f - (1.0f - f) * (1.0f - f);
    const float c = platform::Clamp01(e);
    if (!fingerImage) return;
    if (platform::RectTransform* rt = fingerImage->rectTransform())
        rt->anchoredPosition = start + (end - start) * c;
    fingerImage->color.w = 1.0f - e;
}

}  // namespace tumblix
