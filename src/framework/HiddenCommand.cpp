/*
 * Turns presses into digits of a 3 x 3 screen grid and calls the match callback when the latest
 * digits equal the password. Awake prepares the word and hooks the event system; the hook passes
 * events to OnPointerEvent, which reduces them to held or not held, and OnPointer records a digit
 * when a press begins. The hook is removed in OnDestroy or, failing that, in the destructor.
 */
#include "framework/HiddenCommand.h"

#include <cmath>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PointerEventData.h"

namespace vantu {

// The hook's lambda holds the this pointer of the object that added it, so a copy starts with no
// hook and adds its own in Awake. The match callback and the digits so far are not copied either.
HiddenCommand::HiddenCommand(const HiddenCommand& o)
    : platform::ComponentT<HiddenCommand>(o), camera(o.camera), password(o.password) {}

HiddenCommand::~HiddenCommand() {
    if (_hook) platform::EventSystem::RemoveHook(_hook);
}

void HiddenCommand::Reflect(platform::FieldVisitor& v) {
    v("camera", camera);
    v("password", password);
}

void HiddenCommand::Awake() {
    Start();
    if (!_hook)
        _hook = platform::EventSystem::AddHook(
            [this](platform::PointerEventType t, const platform::PointerEventData& e) {
                // The hook stays registered while the component is disabled, so the state is
                // checked on arrival.
                if (IsActiveAndEnabled()) OnPointerEvent(t, e);
            });
}

void HiddenCommand::OnDestroy() {
    if (_hook) platform::EventSystem::RemoveHook(_hook);
    _hook = 0;
}

void HiddenCommand::Start() {
    if (_started) return;
    _started = true;
    // Taps add only the digits 1 to 9, so a password of blanks is never matched by them.
    if (password.empty()) password = std::string(9, ' ');
    word = std::string(password.size(), ' ');
}

void HiddenCommand::OnPointerEvent(platform::PointerEventType type,
                                   const platform::PointerEventData& e) {
    using T = platform::PointerEventType;
    // Delivered copies of a raw event carry a target; count each raw event once.
    if (e.target) return;
    // Keys and pads steer through a pointer of their own: a short key press is no tap.
    if (e.pointerId == platform::Input::kSteerPointer) return;
    bool held = false;
    switch (type) {
        case T::Down:
            held = true;
            break;
        case T::Move:
            held = platform::EventSystem::IsPointerDown(e.pointerId) && !e.dragging &&
                   platform::Distance(e.position, e.pressPosition) <
                       platform::EventSystem::dragThreshold;
            break;
        default:
            held = false;
            break;
    }
    OnPointer(held, e.position.x, e.position.y);
}

void HiddenCommand::OnPointer(bool p, float x, float y) {
    if (!_started) Start();
    // Only the change from released to held counts, so further events of the same press add no
    // digit.
    if (down || !p) {
        down = p;
        return;
    }
    const int col =
        static_cast<int>(std::floor(3.0f * x / static_cast<float>(platform::Screen::width())));
    const int row =
        static_cast<int>(std::floor(3.0f * y / static_cast<float>(platform::Screen::height())));
    if (col < 0 || col > 2 || row < 0 || row > 2) {
        down = p;
        return;
    }
    // The oldest digit drops out as the new one comes in, so wrong taps before the right sequence
    // do no harm. On a 900 x 600 screen a press at (700, 100) gives col 2 and row 0, hence the
    // digit 3.
    if (!word.empty()) word = word.substr(1) + static_cast<char>('0' + 1 + col + 3 * row);
    if (word == password && onMatch) onMatch();
    down = p;
}

}  // namespace vantu
