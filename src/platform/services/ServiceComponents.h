#pragma once
namespace platform {
// Registers the stand-ins' components (the placeholder ad) with the prefab registry.
void RegisterServiceComponents();
}  // namespace platform
