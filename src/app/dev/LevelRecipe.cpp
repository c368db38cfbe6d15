/*
 * Turns recipe text into a level prefab on disk in three steps, parse, generate and write, each of
 * which can end it with a reason in error.
 */
#include "app/dev/LevelRecipe.h"

#include "levelgen/ContentAssets.h"
#include "levelgen/LevelGenerator.h"

namespace tumblix {

bool BuildLevelRecipe(const std::string& text, const std::string& levelName,
                      const std::filesystem::path& prefabFile, std::string& error) {
    levelgen::Json recipe;
    try {
        recipe = levelgen::Json::parse(text);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    levelgen::LevelResult r = levelgen::LevelGenerator::Generate(recipe);
    if (!r.ok) {
        // Reasons are appended, so two of them read "a; b"; error should come in empty, or its old
        // text stays in front.
        for (const std::string& e : r.errors) error += (error.empty() ? "" : "; ") + e;
        return false;
    }
    // Only the level being played is written, under its own name.
    const std::string name = r.prefab.value("name", std::string());
    if (name != levelName) {
        error = "the recipe is named \"" + name + "\", not \"" + levelName + "\"";
        return false;
    }
    return levelgen::WriteJsonFile(prefabFile.parent_path().string(), prefabFile.stem().string(),
                                   r.prefab, &error);
}

}  // namespace tumblix
