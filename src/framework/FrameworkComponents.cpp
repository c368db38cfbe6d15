/*
 * Enters the platform's service components and the framework's own component types in the
 * component registry through a single call.
 */
#include "framework/FrameworkComponents.h"

#include "framework/AdService.h"
#include "framework/DebugMenuBase.h"
#include "framework/FpsView.h"
#include "framework/GdprDialog.h"
#include "framework/HiddenCommand.h"
#include "framework/NoConnectionWindow.h"
#include "framework/ScalabilityAdWrapper.h"
#include "framework/SystemService.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/services/ServiceComponents.h"

namespace vantu {

void RegisterFrameworkComponents() {
    using platform::ComponentRegistry;
    platform::RegisterServiceComponents();
    // The type is passed as a template argument, so its header has to be included above. A new
    // framework component needs its own line here as well as that include.
    ComponentRegistry::Register<SystemService>();
    ComponentRegistry::Register<AdService>();
    ComponentRegistry::Register<ScalabilityAdWrapper>();
    ComponentRegistry::Register<NoConnectionWindow>();
    ComponentRegistry::Register<GdprDialog>();
    ComponentRegistry::Register<DebugMenuBase>();
    ComponentRegistry::Register<HiddenCommand>();
    ComponentRegistry::Register<FpsView>();
}

}  // namespace vantu
