// The tumblix program. Until the game scene is assembled it runs the engine's frame
// loop headless over the start-up scene and reports what it did.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace {

struct Options {
    bool headless = false;
    float frameDt = 1.0f / 60.0f;
    float seconds = 10.0f;
    uint64_t seed = 1;
};

void PrintHelp() {
    std::puts(
        "usage: tumblix [options]\n"
        "  --headless        no window and no audio device; fixed frame time\n"
        "  --frame-dt S      frame time of a headless run (default 1/60)\n"
        "  --seconds S       stop after S simulated seconds (default 10)\n"
        "  --seed N          seed of the random generator (default 1)\n"
        "  --version         print the version\n"
        "  --help            this text");
}

bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end && *end == '\0' && end != text;
}

// Returns -1 to go on, otherwise the exit code.
int Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tumblix: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--version") {
            std::printf("tumblix %s\n", TUMBLIX_VERSION);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frame-dt" || a == "--seconds") {
            const char* v = value(a.c_str());
            float f = 0;
            if (!v || !ParseFloat(v, f) || !(f > 0)) {
                std::fprintf(stderr, "tumblix: %s takes a positive number\n", a.c_str());
                return 2;
            }
            (a == "--frame-dt" ? o.frameDt : o.seconds) = f;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return 2;
            char* end = nullptr;
            unsigned long long n = std::strtoull(v, &end, 10);
            if (!end || *end) {
                std::fprintf(stderr, "tumblix: --seed takes a whole number\n");
                return 2;
            }
            o.seed = n;
        } else {
            std::fprintf(stderr, "tumblix: unknown option %s (try --help)\n", a.c_str());
            return 2;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int code = Parse(argc, argv, options);
    if (code >= 0) return code;
    if (!options.headless)
        platform::Log::Warning("The window build is not assembled yet; running headless.");

    platform::Random::Seed(options.seed);
    platform::Time::setTargetFrameRate(60);
    platform::Scene scene;
    platform::Scene::SetCurrent(&scene);
    platform::FrameLoop loop(scene);

    auto start = std::chrono::steady_clock::now();
    int frames = 0;
    while (platform::Time::time() < options.seconds) {
        loop.RunFrame(options.frameDt);
        ++frames;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nlohmann::json summary = {{"frames", frames},
                              {"fixedSteps", loop.totalFixedSteps()},
                              {"simulatedSeconds", platform::Time::time()},
                              {"wallSeconds", wall},
                              {"ratio", wall > 0 ? platform::Time::time() / wall : 0.0}};
    std::puts(summary.dump().c_str());
    return 0;
}
