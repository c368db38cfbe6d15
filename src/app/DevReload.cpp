#include "app/DevReload.h"

#include <system_error>

#include "platform/assets/Assets.h"

namespace tumblix {

namespace fs = std::filesystem;

std::unique_ptr<LevelHotReload> MakeDevReload(LevelHotReload::RecipeBuilder buildRecipe) {
    std::error_code ec;
    const fs::path source(TUMBLIX_SOURCE_ASSETS);
    fs::path recipes = source.parent_path() / "tools" / "levelgen" / "recipes";
    // Recipes write level files: only into the asset folder they were made for.
    if (!buildRecipe || !fs::equivalent(platform::Assets::Root(), source, ec) ||
        !fs::is_directory(recipes, ec))
        recipes.clear();
    return std::make_unique<LevelHotReload>(recipes, std::move(buildRecipe));
}

}  // namespace tumblix
