#pragma once
// Registers the game-flow components (scene controller, gauge, HUD widgets) by type name
// so the game scene's prefab can name them.
namespace tumblix {

void RegisterGameFlowComponents();

}  // namespace tumblix
