/*
 * Looks up each key by name in the service settings on every call, keeping no copy.
 */
#include "game/AdKeysTumblix.h"

#include "platform/services/ServiceSettings.h"

namespace tumblix {

void AdKeysTumblix::Register() { vantu::AdKeys::Register<AdKeysTumblix>("AdKeysTumblix"); }

std::optional<std::string> AdKeysTumblix::Get(const char* name) {
    return platform::ServiceSettings::Get().Key(name);
}

}  // namespace tumblix
