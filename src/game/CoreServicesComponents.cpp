/*
 * Registers the framework's components, then the hub, then runs the AdKeysTumblix registration, so
 * a caller needs just this one call.
 */
#include "game/CoreServicesComponents.h"

#include "framework/FrameworkComponents.h"
#include "game/AdKeysTumblix.h"
#include "game/CoreServices.h"
#include "platform/assets/ComponentRegistry.h"

namespace tumblix {

void RegisterCoreServicesComponents() {
    vantu::RegisterFrameworkComponents();
    platform::ComponentRegistry::Register<CoreServices>();
    AdKeysTumblix::Register();
}

}  // namespace tumblix
