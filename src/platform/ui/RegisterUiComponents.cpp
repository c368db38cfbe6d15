/*
 * Registers the UI component types by class and gives the renderer its overlay callback. A new UI
 * component needs a line here before prefabs can use it; the base Graphic is not registered.
 */
#include "platform/ui/RegisterUiComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TouchSurface.h"

namespace platform {

void RegisterUiComponents() {
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Label>();
    ComponentRegistry::Register<TouchSurface>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<Toggle>();
    ComponentRegistry::Register<Slider>();
    ComponentRegistry::Register<Animator>();
    // Same function that Canvas::Awake sets, so the overlay is in place before a canvas wakes, and
    // setting it again changes nothing.
    Renderer::SetOverlayCollector(&Canvas::CollectOverlay);
}

}  // namespace platform
