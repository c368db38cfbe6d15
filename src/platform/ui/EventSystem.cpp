/*
 * Follows each pointer from press to release and turns its positions into handler calls.
 * PointerDown hit tests once and stores the press, click and drag objects in gPointers; later
 * moves and the release go to those objects, whatever lies under the pointer by then, though a
 * click also needs a second hit test. Hooks hear the raw down, move and up events with no target,
 * and hear again with a target after each delivery.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IBeginDragHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IEndDragHandler.h"
#include "platform/ui/IPointerClickHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

namespace platform {

namespace {

// State of one pressed pointer. The three handles may name different objects, since each handler
// type is searched for separately. They are resolved again at each delivery, and a null result
// drops that event.
struct PointerState {
    Vec2 pressPosition;
    Vec2 last;
    ObjectHandle press;  // object that took the down event
    ObjectHandle click;
    ObjectHandle drag;
    bool dragging = false;
};

std::map<int, PointerState> gPointers;
std::vector<std::pair<int, EventSystem::Hook>> gHooks;
int gNextHook = 0;

void Notify(PointerEventType t, const PointerEventData& e) {
    // Iterates over a copy, so a hook may add or remove hooks while running; the change takes
    // effect from the next event.
    auto hooks = gHooks;
    for (auto& [id, h] : hooks) {
        try {
            h(t, e);
        } catch (const std::exception& ex) {
            Log::Exception(ex, "EventSystem hook");
        }
    }
}

// Nearest object from g upward with an active, enabled handler of type H.
template <class H>
GameObject* FindHandler(GameObject* g) {
    // A null g, meaning nothing was hit, skips the loop and yields null.
    for (GameObject* p = g; p; p = p->parent())
        for (auto& c : p->components())
            if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return p;
    return nullptr;
}

// Calls every enabled H on the target, not just the first, and logs an exception so the remaining
// handlers still run. The event is taken by value, so setting its target does not alter the
// caller's copy.
template <class H, class F>
void Deliver(GameObject* target, PointerEventType type, PointerEventData e, F&& call) {
    if (!target) return;
    e.target = target;
    for (auto& c : target->components()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c.get())) {
            try {
                call(*h, e);
            } catch (const std::exception& ex) {
                Log::Exception(ex, "EventSystem handler");
            }
        }
    }
    // Reached even if no component implements H: begin-drag goes to the object found for
    // IDragHandler, which need not implement IBeginDragHandler.
    Notify(type, e);
}

PointerEventData MakeData(int id, Vec2 pos, const PointerState& s) {
    PointerEventData e;
    e.pointerId = id;
    e.position = pos;
    // Relies on the caller not having updated s.last yet.
    e.delta = pos - s.last;
    e.pressPosition = s.pressPosition;
    e.dragging = s.dragging;
    return e;
}

}  // namespace

Graphic* EventSystem::Raycast(Vec2 p) {
    Scene* s = Scene::Current();
    return s ? Raycast(*s, p) : nullptr;
}

Graphic* EventSystem::Raycast(Scene& scene, Vec2 p) {
    auto graphics = Canvas::GraphicsInDrawOrder(scene);
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        Graphic* g = *it;
        // A graphic that refuses pointers is passed over, so the ones drawn beneath it can still
        // be hit.
        if (!g->raycastTarget || !CanvasGroup::Receives(*g->gameObject())) continue;
        if (g->Raycast(p)) return g;
    }
    return nullptr;
}

bool EventSystem::TakesDragAt(Vec2 p) {
    Graphic* hit = Raycast(p);
    GameObject* go = hit ? hit->gameObject() : nullptr;
    return FindHandler<IDragHandler>(go) && !FindHandler<IPointerClickHandler>(go);
}

void EventSystem::PointerDown(int id, Vec2 pos) {
    if (gPointers.count(id)) PointerUp(id, pos);  // a lost up event
    PointerState s;
    s.pressPosition = pos;
    s.last = pos;
    Graphic* hit = Raycast(pos);
    GameObject* go = hit ? hit->gameObject() : nullptr;
    s.press = ObjectHandle(FindHandler<IPointerDownHandler>(go));
    s.click = ObjectHandle(FindHandler<IPointerClickHandler>(go));
    s.drag = ObjectHandle(FindHandler<IDragHandler>(go));
    // Stored before any callback, so hooks and handlers already see this pointer as down.
    gPointers[id] = s;
    PointerEventData e = MakeData(id, pos, s);
    Notify(PointerEventType::Down, e);
    Deliver<IPointerDownHandler>(
        s.press.Get(), PointerEventType::Down, e,
        [](IPointerDownHandler& h, const PointerEventData& d) { h.OnPointerDown(d); });
}

void EventSystem::PointerMove(int id, Vec2 pos) {
    auto it = gPointers.find(id);
    if (it == gPointers.end()) {
        // A pointer that is not pressed only produces a Move for the hooks, with zero press
        // position and no handler call.
        PointerEventData e;
        e.pointerId = id;
        e.position = pos;
        Notify(PointerEventType::Move, e);
        return;
    }
    PointerState& s = it->second;
    PointerEventData e = MakeData(id, pos, s);
    Notify(PointerEventType::Move, e);
    // Measured from the press point, so many small steps add up. With the threshold at 10, a press
    // at (0, 0) starts dragging at (6, 8).
    if (!s.dragging && Distance(pos, s.pressPosition) >= dragThreshold && s.drag) {
        s.dragging = true;
        // The event was built before the state changed, so its own flag has to be set as well.
        e.dragging = true;
        Deliver<IBeginDragHandler>(
            s.drag.Get(), PointerEventType::BeginDrag, e,
            [](IBeginDragHandler& h, const PointerEventData& d) { h.OnBeginDrag(d); });
        // A drag taken by another object is not a click on the pressed one.
        if (s.click.id() != s.drag.id()) s.click = ObjectHandle();
    }
    // Also runs on the move that has just begun the drag, so OnBeginDrag is followed by OnDrag
    // with the same delta.
    if (s.dragging && pos != s.last) {
        Deliver<IDragHandler>(s.drag.Get(), PointerEventType::Drag, e,
                              [](IDragHandler& h, const PointerEventData& d) { h.OnDrag(d); });
    }
    // Must come last: the delta and the test above need the previous position.
    s.last = pos;
}

void EventSystem::PointerUp(int id, Vec2 pos) {
    auto it = gPointers.find(id);
    if (it == gPointers.end()) return;
    // Plays the final movement first, so a drag that crosses the threshold only at release still
    // begins before it ends.
    if (pos != it->second.last) PointerMove(id, pos);
    // The move ran hooks and handlers that may have ended this pointer, so the entry is looked up
    // again.
    it = gPointers.find(id);
    if (it == gPointers.end()) return;
    // Copied and erased before the callbacks, so they see the pointer as released and may start a
    // new press with the same id.
    PointerState s = it->second;
    gPointers.erase(it);
    PointerEventData e = MakeData(id, pos, s);
    Notify(PointerEventType::Up, e);
    Deliver<IPointerUpHandler>(
        s.press.Get(), PointerEventType::Up, e,
        [](IPointerUpHandler& h, const PointerEventData& d) { h.OnPointerUp(d); });
    if (GameObject* click = s.click.Get()) {
        Graphic* hit = Raycast(pos);
        // Compares handler objects rather than graphics: releasing over another child of the same
        // click handler still counts as a click.
        if (hit && FindHandler<IPointerClickHandler>(hit->gameObject()) == click)
            Deliver<IPointerClickHandler>(
                click, PointerEventType::Click, e,
                [](IPointerClickHandler& h, const PointerEventData& d) { h.OnPointerClick(d); });
    }
    // Comes after Up and Click. An object that handles both clicks and drags keeps its click, so
    // it can get Click and then EndDrag.
    if (s.dragging)
        Deliver<IEndDragHandler>(
            s.drag.Get(), PointerEventType::EndDrag, e,
            [](IEndDragHandler& h, const PointerEventData& d) { h.OnEndDrag(d); });
}

void EventSystem::CancelAll() {
    // Listed first because PointerUp erases from gPointers, which would break a loop over the map
    // itself.
    std::vector<std::pair<int, Vec2>> open;
    for (auto& [id, s] : gPointers) open.emplace_back(id, s.last);
    for (auto& [id, pos] : open) {
        // Without a click object the release sends no Click, and using the last position adds no
        // movement.
        gPointers[id].click = ObjectHandle();
        PointerUp(id, pos);
    }
}

// Ids count up from 1 and are not reused after removal, so an old id does not remove a newer hook.
int EventSystem::AddHook(Hook hook) {
    gHooks.emplace_back(++gNextHook, std::move(hook));
    return gNextHook;
}

void EventSystem::RemoveHook(int id) {
    for (size_t i = 0; i < gHooks.size(); ++i)
        if (gHooks[i].first == id) {
            gHooks.erase(gHooks.begin() + static_cast<long>(i));
            return;
        }
}

bool EventSystem::IsPointerDown(int id) { return gPointers.count(id) != 0; }
int EventSystem::pressedCount() { return static_cast<int>(gPointers.size()); }

}  // namespace platform
