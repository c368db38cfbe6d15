/*
 * Holds the one registration call through which ComponentRegistry learns of PlaceholderAd.
 */
#include "platform/services/ServiceComponents.h"

#include "platform/assets/ComponentRegistry.h"
#include "platform/services/PlaceholderAd.h"

namespace platform {

void RegisterServiceComponents() { ComponentRegistry::Register<PlaceholderAd>(); }

}  // namespace platform
