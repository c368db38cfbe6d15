#pragma once
// Turns raw pointer input (mouse as one finger, touches, injected or recorded input) into
// UI events: the topmost graphic under a pointer gets down, up, click, begin-drag, drag and
// end-drag, each delivered to the nearest object upward that handles it. Hooks see every
// raw and delivered event without taking it.
#include <functional>
#include <map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/PointerEventData.h"

namespace platform {

class Graphic;
class Scene;

class EventSystem {
public:
    using Hook = std::function<void(PointerEventType, const PointerEventData&)>;

    // Pixels a pressed pointer moves before a drag begins.
    static inline float dragThreshold = 10.0f;

    static void PointerDown(int pointerId, Vec2 position);
    static void PointerMove(int pointerId, Vec2 position);
    static void PointerUp(int pointerId, Vec2 position);
    // Ends every pointer (focus loss, scene change) with up and end-drag events.
    static void CancelAll();

    // The topmost graphic under a point in the current scene; null when none.
    static Graphic* Raycast(Vec2 position);
    static Graphic* Raycast(Scene& scene, Vec2 position);

    // A press here would start a drag and never a click: the topmost graphic under the
    // point (or an object above it) takes drags and none takes clicks.
    static bool TakesDragAt(Vec2 position);

    static int AddHook(Hook hook);
    static void RemoveHook(int id);
    static bool IsPointerDown(int pointerId);
    static int pressedCount();
};

}  // namespace platform
