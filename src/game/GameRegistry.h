#pragma once
namespace tumblix {
// Registers every component type the game's prefabs may name, once.
void RegisterAllGameComponents();
}  // namespace tumblix
