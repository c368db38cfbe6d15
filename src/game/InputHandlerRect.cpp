/*
 * Gathers pointer events as they arrive and publishes them in ManualUpdate, so readers see one
 * steady state until the next call.
 */
#include "game/InputHandlerRect.h"

#include <algorithm>

#include "platform/render/Screen.h"

namespace tumblix {

void InputHandlerRect::ManualUpdate(float deltaTime) {
    JustDown = newDown;
    JustUp = newUp;
    if (Down) {
        if (newUp) Down = false;
    } else if (newDown) {
        Down = true;
    }
    DeltaTime = deltaTime;
    JustDragBegin = newDragBegin;
    JustDragEnd = newDragEnd;
    VminNormalizedDragDelta = newDragDelta;
    // Cleared after being copied, so each event is reported in one update only.
    newDown = newUp = newDragBegin = newDragEnd = false;
    newDragDelta = {};
}

void InputHandlerRect::OnPointerDown(const platform::PointerEventData&) { newDown = true; }
void InputHandlerRect::OnPointerUp(const platform::PointerEventData&) { newUp = true; }
void InputHandlerRect::OnBeginDrag(const platform::PointerEventData&) { newDragBegin = true; }
void InputHandlerRect::OnEndDrag(const platform::PointerEventData&) { newDragEnd = true; }

void InputHandlerRect::OnDrag(const platform::PointerEventData& e) {
    int vmin = std::min(platform::Screen::width(), platform::Screen::height());
    // No screen size yet: nothing sensible to divide by.
    if (vmin <= 0) return;
    // Adds up all drags since the last update, as a share of the shorter side: 54 pixels on a 1080
    // by 1920 screen add 0.05.
    newDragDelta += e.delta / static_cast<float>(vmin);
}

void InputHandlerRect::OnPopulateMesh(std::vector<platform::Renderer::ScreenQuad>& quads) {
    size_t before = quads.size();
    if (rectTransform()) Graphic::OnPopulateMesh(quads);
    // Drops what the base class added and keeps earlier quads, so the rect itself draws nothing.
    quads.resize(before);
}

}  // namespace tumblix
