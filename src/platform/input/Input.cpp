/*
 * Turns SDL events, injected input and held steering controls into one stream of pointer and key
 * changes over state shared by the whole file. ProcessEvent translates window, touch and pad
 * events and passes keys and pointers to the Inject functions, which tell the listener first, then
 * update the held state, then hand pointers on to EventSystem. SteerFrame reads the held keys and
 * pads and drives its own pointer through the same functions. BeginFrame must run before the
 * frame's events are polled, or it would wipe their key edges before anyone reads them.
 */
#include "platform/input/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/core/Log.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/ui/EventSystem.h"

namespace platform {

namespace {

// gHeld lasts until release, while gDown and gUp collect edges since the last BeginFrame. A tap
// that starts and ends within one frame is in both edge sets but not in gHeld.
std::set<std::string> gHeld, gDown, gUp;
std::map<SDL_FingerID, int> gFingers;
// Last position of each pressed pointer. The mouse and the steering pointer are in here too, so
// touchCount and touches include them.
std::map<int, Vec2> gPointers;
Vec2 gMouse;
bool gMouseHeld = false;
std::function<void(const Input::Event&)> gListener;

// Runs the listener synchronously, before the calling Inject function or CancelAll changes its own
// state.
void Tell(Input::Event::Kind kind, int id = 0, Vec2 position = {}, const std::string& key = {},
          bool down = false) {
    if (!gListener) return;
    Input::Event e;
    e.kind = kind;
    e.pointerId = id;
    e.position = position;
    e.key = key;
    e.down = down;
    gListener(e);
}

// A game controller's last reported sticks, triggers and pad, by instance id.
struct Pad {
    SDL_GameController* handle = nullptr;
    float leftX = 0, leftTrigger = 0, rightTrigger = 0;
    bool left = false, right = false, up = false, down = false;
};
std::map<SDL_JoystickID, Pad> gPads;
Input::Steering gSteering;
bool gSteerHeld = false;
Vec2 gSteerAt;

// A Sint16 reaches -32768, which divides to slightly below -1, hence the clamp.
float AxisValue(Sint16 v) { return std::clamp(v / 32767.0f, -1.0f, 1.0f); }

// A stick rests near, not at, the centre: the dead zone is cut out and the rest rescaled.
float PastDeadZone(float v, float zone) {
    // With a zone of 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and 0.2 gives 0, so the output grows
    // from 0 without a jump. A zone of 1 or more leaves no range to rescale and mutes the axis.
    float a = std::fabs(v);
    if (a <= zone || zone >= 1) return 0;
    return std::copysign((a - zone) / (1 - zone), v);
}

void ClosePads() {
    for (auto& [id, pad] : gPads)
        if (pad.handle) SDL_GameControllerClose(pad.handle);
    gPads.clear();
}

void LiftSteer() {
    if (!gSteerHeld) return;
    // Cleared before the injection, so a nested call from a listener or UI handler finds nothing
    // left to lift.
    gSteerHeld = false;
    Input::InjectPointerUp(Input::kSteerPointer, gSteerAt);
}

// Brings a name to SDL's own spelling so that lookups and events meet on the same set entry; SDL
// ignores case here, so "space" finds "Space". Names SDL does not know pass through unchanged.
std::string Normalised(const std::string& name) {
    SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    if (k == SDLK_UNKNOWN) return name;
    return SDL_GetKeyName(k);
}

// Window points (top-left origin) to drawable pixels (bottom-left origin).
Vec2 FromWindow(Uint32 windowId, int x, int y) {
    // If the window is not found, the drawable size stands in and the scale becomes 1. Otherwise,
    // an 800 by 600 window with a 1600 by 1200 drawable scales by 2: point (100, 0) becomes pixel
    // (200, 1200).
    int ww = Screen::width(), wh = Screen::height();
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(Screen::width()) / ww : 1;
    float sy = wh > 0 ? static_cast<float>(Screen::height()) / wh : 1;
    return {x * sx, Screen::height() - y * sy};
}

// SDL gives finger positions as fractions of the window from its top left, so y is flipped before
// scaling.
Vec2 FromTouch(float x, float y) { return {x * Screen::width(), (1 - y) * Screen::height()}; }

// Returns the finger's pointer id, or gives it the lowest free one from 1: with 1 and 3 taken, a
// new finger gets 2.
int FingerPointer(SDL_FingerID f) {
    auto it = gFingers.find(f);
    if (it != gFingers.end()) return it->second;
    int id = 1;
    for (;;) {
        bool used = false;
        for (auto& [k, v] : gFingers) used |= v == id;
        if (!used) break;
        ++id;
    }
    gFingers[f] = id;
    return id;
}

}  // namespace

void Input::Attach(Window& window) {
    window.SetEventSink([](const SDL_Event& e) { ProcessEvent(e); });
    // Pads already plugged in arrive as device-added events, like later ones.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::Warning(std::string("Input: game controllers are not available: ") + SDL_GetError());
}

void Input::SetSteering(const Steering& steering) { gSteering = steering; }

Vec2 Input::SteerAxis() {
    // Looks in gHeld directly, so the names passed here must already be in SDL's spelling.
    auto held = [](const char* k) { return gHeld.count(k) != 0; };
    const bool arrows = gSteering.arrowsSteer;
    float x = float(held("D") || (arrows && held("Right"))) -
              float(held("A") || (arrows && held("Left")));
    float y = float(held("W") || (arrows && held("Up"))) -
              float(held("S") || (arrows && held("Down")));
    // Keys and all pads add up before the clamp, so using several at once is no faster than one at
    // full tilt, and opposite directions cancel out.
    for (auto& [id, pad] : gPads) {
        x += PastDeadZone(pad.leftX, gSteering.stickDeadZone) + float(pad.right) - float(pad.left);
        y += PastDeadZone(pad.rightTrigger, 0.05f) - PastDeadZone(pad.leftTrigger, 0.05f) +
             float(pad.up) - float(pad.down);
    }
    return {std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
}

void Input::SteerFrame(float dt) {
    const Vec2 axis = SteerAxis();
    if (axis.x == 0 && axis.y == 0) {
        LiftSteer();
        return;
    }
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float shortSide = std::max(1.0f, std::min(w, h));
    if (gSteerHeld) {
        // Sideways movement scales with dt, vertical movement does not. On a 1000 pixel short side
        // with the default settings, full tilt for 0.02 s moves 0.8 * 0.02 * 1000 = 16 pixels
        // sideways, but about 16.7 upwards in a frame of any length.
        const Vec2 step{axis.x * gSteering.sideSpeed * std::max(0.0f, dt) * shortSide,
                        axis.y * gSteering.upPerFrame * shortSide};
        const Vec2 next = gSteerAt + step;
        // Lifted before it leaves the screen and pressed again a frame later, as a finger
        // would be: a recording of the held pointers of each frame then replays the same.
        if (next.x < w * 0.03f || next.x > w * 0.97f || next.y < h * 0.03f || next.y > h * 0.97f) {
            LiftSteer();
        } else if (step.x != 0 || step.y != 0) {
            gSteerAt = next;
            InjectPointerMove(kSteerPointer, gSteerAt);
        }
        return;
    }
    // Pressed where the way ahead is longest, or in the middle; it moves from the next frame.
    const Vec2 mid = gSteering.press;
    // Steering right starts at 10% of the width and steering left at 90%; up starts at 25% of the
    // height and down at 75%. An idle axis keeps the configured press point.
    const Vec2 far{axis.x > 0 ? 0.1f : axis.x < 0 ? 0.9f : mid.x,
                   axis.y > 0 ? 0.25f : axis.y < 0 ? 0.75f : mid.y};
    // If neither point takes a drag, nothing is pressed and the next call tries again while the
    // direction is held.
    for (Vec2 f : {far, mid}) {
        const Vec2 at{f.x * w, f.y * h};
        // Over a button or a dialog a key would be a click nobody meant: wait for the surface.
        if (!EventSystem::TakesDragAt(at)) continue;
        gSteerHeld = true;
        gSteerAt = at;
        InjectPointerDown(kSteerPointer, at);
        return;
    }
}

void Input::SetListener(std::function<void(const Event&)> listener) {
    gListener = std::move(listener);
}

void Input::BeginFrame() {
    gDown.clear();
    gUp.clear();
}

void Input::ProcessEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
            // The held set would ignore a repeat anyway, but the listener would hear each one.
            if (!e.key.repeat) InjectKey(SDL_GetKeyName(e.key.keysym.sym), true);
            break;
        case SDL_KEYUP:
            InjectKey(SDL_GetKeyName(e.key.keysym.sym), false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events too; skip their mouse copies.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            gMouse = FromWindow(e.button.windowID, e.button.x, e.button.y);
            gMouseHeld = true;
            InjectPointerDown(0, gMouse);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            gMouse = FromWindow(e.motion.windowID, e.motion.x, e.motion.y);
            InjectPointerMove(0, gMouse);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            gMouse = FromWindow(e.button.windowID, e.button.x, e.button.y);
            gMouseHeld = false;
            InjectPointerUp(0, gMouse);
            break;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            InjectPointerDown(FingerPointer(e.tfinger.fingerId),
                              FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            // Drops motion of fingers with no known press, including those CancelAll forgot.
            // Without the check, the map lookup below would create an entry with id 0, the mouse's
            // pointer.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !gFingers.count(e.tfinger.fingerId))
                break;
            InjectPointerMove(gFingers[e.tfinger.fingerId], FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !gFingers.count(e.tfinger.fingerId))
                break;
            InjectPointerUp(gFingers[e.tfinger.fingerId], FromTouch(e.tfinger.x, e.tfinger.y));
            // Erased after the release has used the id, which then becomes free for the next
            // finger.
            gFingers.erase(e.tfinger.fingerId);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                // The added event carries a device index, while the removal, axis and button
                // events carry the instance id, so pads are stored under the latter.
                Pad& pad = gPads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))];
                if (pad.handle) {
                    SDL_GameControllerClose(c);  // already open: SDL counts the second open
                } else {
                    pad.handle = c;
                    const char* name = SDL_GameControllerName(c);
                    Log::Info(std::string("Input: game controller connected: ") +
                              (name ? name : "unnamed"));
                }
            } else {
                Log::Warning(std::string("Input: cannot open a game controller: ") +
                             SDL_GetError());
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = gPads.find(e.cdevice.which); it != gPads.end()) {
                if (it->second.handle) SDL_GameControllerClose(it->second.handle);
                gPads.erase(it);
                Log::Info("Input: game controller disconnected");
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // Creates an entry with a null handle if this id has none yet, which is why closing
            // checks the handle.
            Pad& pad = gPads[e.caxis.which];
            float v = AxisValue(e.caxis.value);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad.leftX = v;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) pad.leftTrigger = v;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) pad.rightTrigger = v;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad& pad = gPads[e.cbutton.which];
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) pad.left = down;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) pad.right = down;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_UP) pad.up = down;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_DOWN) pad.down = down;
            break;
        }
        case SDL_WINDOWEVENT:
            // Releasing outside a lost window would leave pointers held forever.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) CancelAll();
            break;
        default:
            break;
    }
}

void Input::CancelAll() {
    Tell(Event::Kind::CancelAll);
    EventSystem::CancelAll();
    // Fingers still on the screen are forgotten as well, so their later motion and release are
    // ignored until they press again.
    gPointers.clear();
    gFingers.clear();
    gMouseHeld = false;
    gSteerHeld = false;
    // Pads report changes only; what was held is forgotten with the keys.
    for (auto& [id, pad] : gPads) pad = Pad{pad.handle};
    // Each dropped key leaves a release edge for GetKeyUp. Its real release later adds no second
    // one, as the key is no longer held.
    for (auto& k : gHeld) gUp.insert(k);
    gHeld.clear();
}

// Only a real change makes an edge: pressing a held key or releasing a free one alters nothing
// here, yet the listener still hears it, with the name as given.
void Input::InjectKey(const std::string& name, bool down) {
    Tell(Event::Kind::Key, 0, {}, name, down);
    std::string k = Normalised(name);
    if (down) {
        if (gHeld.insert(k).second) gDown.insert(k);
    } else if (gHeld.erase(k)) {
        gUp.insert(k);
    }
}

bool Input::GetKey(const std::string& name) { return gHeld.count(Normalised(name)) != 0; }
bool Input::GetKeyDown(const std::string& name) { return gDown.count(Normalised(name)) != 0; }
bool Input::GetKeyUp(const std::string& name) { return gUp.count(Normalised(name)) != 0; }

void Input::InjectPointerDown(int id, Vec2 p) {
    Tell(Event::Kind::PointerDown, id, p);
    gPointers[id] = p;
    EventSystem::PointerDown(id, p);
}

void Input::InjectPointerMove(int id, Vec2 p) {
    Tell(Event::Kind::PointerMove, id, p);
    // A move without a press, such as a hovering mouse, is passed on but does not become a held
    // pointer.
    if (gPointers.count(id)) gPointers[id] = p;
    EventSystem::PointerMove(id, p);
}

void Input::InjectPointerUp(int id, Vec2 p) {
    Tell(Event::Kind::PointerUp, id, p);
    gPointers.erase(id);
    EventSystem::PointerUp(id, p);
}

// Follows the window's mouse events only; pointers fed through the Inject functions change neither
// this nor GetMouseButton.
Vec2 Input::mousePosition() { return gMouse; }
bool Input::GetMouseButton() { return gMouseHeld; }
int Input::touchCount() { return static_cast<int>(gPointers.size()); }

std::vector<Input::Touch> Input::touches() {
    std::vector<Touch> out;
    for (auto& [id, p] : gPointers) out.push_back({id, p});
    return out;
}

// Unlike CancelAll, this tells the listener nothing and leaves no release edges. It also closes
// the pads and restores the default steering, while the listener stays set.
void Input::Reset() {
    EventSystem::CancelAll();
    gSteerHeld = false;
    gSteering = Steering{};
    ClosePads();
    gHeld.clear();
    gDown.clear();
    gUp.clear();
    gFingers.clear();
    gPointers.clear();
    gMouseHeld = false;
}

}  // namespace platform
