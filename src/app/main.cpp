// The tumblix program: the game in a window, or headless for tests and tools.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "app/dev/LevelRecipe.h"

int main(int argc, char** argv) {
    tumblix::AppOptions options;
    std::string message;
    if (auto code = options.Parse(argc, argv, message)) {
        std::fprintf(*code == 0 ? stdout : stderr, "%s\n", message.c_str());
        return *code;
    }
    tumblix::GameApp::recipeBuilder = tumblix::BuildLevelRecipe;
    tumblix::GameApp app(options);
    int code = app.Run();
    if (code == 0 && (options.headless || options.uncapped)) std::printf("%s\n", app.Summary().dump(2).c_str());
    return code;
}
