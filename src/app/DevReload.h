#pragma once
// The live reload of --dev, with the level generator for recipes when the game runs from
// the source tree (where the recipes live beside the assets).
#include <memory>

#include "game/LevelHotReload.h"

namespace tumblix {

std::unique_ptr<LevelHotReload> MakeDevReload(LevelHotReload::RecipeBuilder buildRecipe);

}  // namespace tumblix
