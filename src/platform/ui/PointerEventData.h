#pragma once
#include "platform/core/Math.h"

namespace platform {

class GameObject;

// One pointer event, in screen pixels from the bottom-left.
struct PointerEventData {
    Vec2 position;
    // Movement since this pointer's previous event.
    Vec2 delta;
    Vec2 pressPosition;
    int pointerId = 0;
    bool dragging = false;
    // The object the event was delivered to (null for hooks of unhandled events).
    GameObject* target = nullptr;
};

enum class PointerEventType { Down, Up, Click, BeginDrag, Drag, EndDrag, Move };

}  // namespace platform
