#pragma once
namespace tumblix {
// Registers the hub (and the framework's service components it is built from).
void RegisterCoreServicesComponents();
}  // namespace tumblix
