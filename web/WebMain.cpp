// The game's entry point in the browser. The page has already mounted the persistent data
// folder and preloaded the assets and the font; the page's query string may carry command
// line options (?args=--autoplay+--seed+3), checked like the command line's.
#include <emscripten.h>
#include <emscripten/console.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "platform/core/Log.h"
#include "platform/render/Window.h"

namespace {

tumblix::GameApp* gApp = nullptr;

// Each log line goes to the console at its own level, whole (a settings dump is one entry),
// instead of every line arriving as a warning through stderr.
void LogToConsole(platform::LogType type, const std::string& line) {
    switch (type) {
        case platform::LogType::Info:
            emscripten_console_log(line.c_str());
            break;
        case platform::LogType::Warning:
            emscripten_console_warn(line.c_str());
            break;
        default:
            emscripten_console_error(line.c_str());
            break;
    }
}

// A hidden tab pauses the game as a window that lost focus does; a tap or key resumes it.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (platform::Window* window = platform::Window::Current()) window->SetHidden(e->hidden);
    return EM_FALSE;
}

}  // namespace

extern "C" {

// The page's view of the game, as JSON; the string stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tumblix_web_state() {
    static std::string text;
    text = gApp ? gApp->BrowserState().dump() : "{}";
    return text.c_str();
}
}

int main(int argc, char** argv) {
    platform::Log::SetEchoWriter(LogToConsole);
    setenv("TUMBLIX_ASSETS", "/assets", 1);
    setenv("TUMBLIX_GENERATED_ASSETS", "/generated", 1);
    setenv("TUMBLIX_FONT", "/fonts/cjk.ttf", 0);

    // The window takes the page's size; SDL scales the canvas by the device pixel ratio.
    std::string size = std::to_string(EM_ASM_INT({ return window.innerWidth; })) + "x" +
                       std::to_string(EM_ASM_INT({ return window.innerHeight; }));
    std::vector<std::string> words = {"tumblix", "--data-dir", "/data", "--size", size};
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());

    tumblix::AppOptions options;
    std::string message;
    if (auto code = options.Parse(static_cast<int>(args.size()), args.data(), message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return *code;
    }
    options.headless = false;
    // Lives for the page: the browser keeps calling its frames after main returns.
    gApp = new tumblix::GameApp(options);
    if (!gApp->StartInBrowser()) return 1;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
    EM_ASM({
        if (Module.tumblixWeb) Module.tumblixWeb.started();
    });
    return 0;
}
