#pragma once
// Input for the frame: SDL events become pointer events (the mouse is pointer 0, touch
// fingers are pointers 1, 2, ... in the order they went down) and keyboard state for the
// development keys. Recorded input and the autoplayer feed pointers through Inject*.
// Frame loop: Input::BeginFrame(); window.PollEvents() (with Input::Attach(window) once).
// A listener sees every event that goes in, from the window or Inject*, in order: what a
// recording keeps.
#include <functional>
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

    // One event fed into the input.
    struct Event {
        enum class Kind {
            PointerDown,
            PointerMove,
            PointerUp,
            Key,        // `key` went down or up (`down`)
            CancelAll,  // every pointer and key let go, as when the window loses focus
        };
        Kind kind = Kind::PointerMove;
        int pointerId = 0;
        Vec2 position;
        std::string key;
        bool down = false;
    };

    static void Attach(Window& window);
    // Called with every event from then on; an empty function stops it.
    static void SetListener(std::function<void(const Event&)> listener);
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
    // Lets go of every pointer (their presses cancelled, no clicks) and every key.
    static void CancelAll();

    static Vec2 mousePosition();
    static bool GetMouseButton();
    static int touchCount();
    static std::vector<Touch> touches();
    static void Reset();
};

}  // namespace platform
