#include "platform/input/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/ui/EventSystem.h"

namespace platform {

namespace {

std::set<std::string> gHeld, gDown, gUp;
std::map<SDL_FingerID, int> gFingers;
std::map<int, Vec2> gPointers;
Vec2 gMouse;
bool gMouseHeld = false;
std::function<void(const Input::Event&)> gListener;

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

std::string Normalised(const std::string& name) {
    SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
    if (k == SDLK_UNKNOWN) return name;
    return SDL_GetKeyName(k);
}

// Window points (top-left origin) to drawable pixels (bottom-left origin).
Vec2 FromWindow(Uint32 windowId, int x, int y) {
    int ww = Screen::width(), wh = Screen::height();
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(Screen::width()) / ww : 1;
    float sy = wh > 0 ? static_cast<float>(Screen::height()) / wh : 1;
    return {x * sx, Screen::height() - y * sy};
}

Vec2 FromTouch(float x, float y) { return {x * Screen::width(), (1 - y) * Screen::height()}; }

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
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !gFingers.count(e.tfinger.fingerId))
                break;
            InjectPointerMove(gFingers[e.tfinger.fingerId], FromTouch(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || !gFingers.count(e.tfinger.fingerId))
                break;
            InjectPointerUp(gFingers[e.tfinger.fingerId], FromTouch(e.tfinger.x, e.tfinger.y));
            gFingers.erase(e.tfinger.fingerId);
            break;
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
    gPointers.clear();
    gFingers.clear();
    gMouseHeld = false;
    for (auto& k : gHeld) gUp.insert(k);
    gHeld.clear();
}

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
    if (gPointers.count(id)) gPointers[id] = p;
    EventSystem::PointerMove(id, p);
}

void Input::InjectPointerUp(int id, Vec2 p) {
    Tell(Event::Kind::PointerUp, id, p);
    gPointers.erase(id);
    EventSystem::PointerUp(id, p);
}

Vec2 Input::mousePosition() { return gMouse; }
bool Input::GetMouseButton() { return gMouseHeld; }
int Input::touchCount() { return static_cast<int>(gPointers.size()); }

std::vector<Input::Touch> Input::touches() {
    std::vector<Touch> out;
    for (auto& [id, p] : gPointers) out.push_back({id, p});
    return out;
}

void Input::Reset() {
    EventSystem::CancelAll();
    gHeld.clear();
    gDown.clear();
    gUp.clear();
    gFingers.clear();
    gPointers.clear();
    gMouseHeld = false;
}

}  // namespace platform
