#pragma once
// The level generator for --dev: an edited recipe becomes its level's prefab file. Only the
// program links it; builds without the generator (the page, the soak) watch no recipes.
#include <filesystem>
#include <string>

namespace tumblix {

// False with the reason, and nothing written, when the recipe is bad or names another level.
bool BuildLevelRecipe(const std::string& recipeText, const std::string& levelName,
                      const std::filesystem::path& prefabFile, std::string& error);

}  // namespace tumblix
