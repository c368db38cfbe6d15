#pragma once
// Input for the frame: SDL events become pointer events (the mouse is pointer 0, touch
// fingers are pointers 1, 2, ... in the order they went down) and keyboard state for the
// development keys. Recorded input and the autoplayer feed pointers through Inject*.
// Frame loop: Input::BeginFrame(); window.PollEvents() (with Input::Attach(window) once).
#include <string>
#include <vector>

#include "platform/core/Math.h"

union SDL_Event;

namespace platform {

class Window;

class Input {
public:
    struct Touch {
        int pointerId = 0;
        Vec2 position;
    };

    static void Attach(Window& window);
    // Clears the this-frame key edges.
    static void BeginFrame();
    static void ProcessEvent(const SDL_Event& e);

    // Key names as SDL spells them ("F1", "Space", "Left", "A").
    static bool GetKey(const std::string& name);
    static bool GetKeyDown(const std::string& name);
    static bool GetKeyUp(const std::string& name);
    // Sets a key as if pressed or released (tests, replays).
    static void InjectKey(const std::string& name, bool down);

    static void InjectPointerDown(int pointerId, Vec2 position);
    static void InjectPointerMove(int pointerId, Vec2 position);
    static void InjectPointerUp(int pointerId, Vec2 position);

    static Vec2 mousePosition();
    static bool GetMouseButton();
    static int touchCount();
    static std::vector<Touch> touches();
    static void Reset();
};

}  // namespace platform
