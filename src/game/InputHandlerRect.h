#pragma once
// The invisible touch surface over the game screen: gathers pointer and drag events between
// frames and publishes them once per frame. Drags are measured in units of the screen's
// shorter side, so a finger movement means the same on every screen.
#include "platform/core/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IBeginDragHandler.h"
#include "platform/ui/IDragHandler.h"
#include "platform/ui/IEndDragHandler.h"
#include "platform/ui/IPointerDownHandler.h"
#include "platform/ui/IPointerUpHandler.h"

namespace tumblix {

class InputHandlerRect : public platform::ComponentT<InputHandlerRect, platform::Graphic>,
                         public platform::IPointerDownHandler,
                         public platform::IPointerUpHandler,
                         public platform::IBeginDragHandler,
                         public platform::IDragHandler,
                         public platform::IEndDragHandler {
public:
    static constexpr const char* kTypeName = "InputHandlerRect";

    bool JustDown = false;
    bool JustUp = false;
    bool Down = false;
    bool JustDragBegin = false;
    bool JustDragEnd = false;
    platform::Vec2 VminNormalizedDragDelta;
    float DeltaTime = 0;

    void ManualUpdate(float deltaTime);

    void OnPointerDown(const platform::PointerEventData& e) override;
    void OnPointerUp(const platform::PointerEventData& e) override;
    void OnBeginDrag(const platform::PointerEventData& e) override;
    void OnDrag(const platform::PointerEventData& e) override;
    void OnEndDrag(const platform::PointerEventData& e) override;
    void OnPopulateMesh(std::vector<platform::Renderer::ScreenQuad>& quads) override;

private:
    bool newDown = false;
    bool newUp = false;
    bool newDragBegin = false;
    bool newDragEnd = false;
    platform::Vec2 newDragDelta;
};

}  // namespace tumblix
