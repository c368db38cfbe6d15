#pragma once
// Input for the frame: SDL events become pointer events (the mouse is pointer 0, touch
// fingers are pointers 1, 2, ... in the order they went down) and keyboard state for the
// development keys. Recorded input and the autoplayer feed pointers through Inject*.
// Frame loop: Input::BeginFrame(); window.PollEvents() (with Input::Attach(window) once);
// Input::SteerFrame(dt) in a window.
// A listener sees every event that goes in, from the window or Inject*, in order: what a
// recording keeps.
//
// Keys and game controllers steer through a pointer of their own (kSteerPointer): while a
// direction is held it is pressed on the touch surface and moved at a steady speed, so the
// game sees a drag as from a finger, and a recording stores it like one.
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

    // Called with every event from then on; an empty function stops it.
    static void SetListener(std::function<void(const Event&)> listener);

    // The synthetic pointer of keys and pads; mouse and fingers use 0, 1, 2, ...
    static constexpr int kSteerPointer = 90;

    struct Steering {
        bool arrowsSteer = true;  // false: the arrows are left to development keys
        // Sideways speed of the pointer at full tilt, in screen short sides per second.
        float sideSpeed = 0.8f;
        // Up or down per frame at full tilt, in short sides: the game reads a vertical
        // drag per frame, so this keeps speeding up and braking the same at any frame rate.
        float upPerFrame = 1.0f / 60.0f;
        float stickDeadZone = 0.2f;
        Vec2 press{0.5f, 0.4f};  // where the pointer goes down, as fractions of the screen
    };

    static void Attach(Window& window);
    static void SetSteering(const Steering& steering);
    // Held keys, sticks and triggers this frame: x to the right, y up (speed up), each -1..1.
    static Vec2 SteerAxis();
    // Presses, moves or lifts the steering pointer for a frame of dt seconds.
    static void SteerFrame(float dt);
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
