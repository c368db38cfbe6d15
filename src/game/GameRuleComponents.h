#pragma once

namespace tumblix {

// Makes the game-rule components (balls, walls, traps, goal, level managers, touch
// surface) known to prefabs by their class names.
void RegisterGameRuleComponents();

}  // namespace tumblix
