// Feeds arbitrary JSON to the prefab builder and instances what it builds into a scene,
// so component readers, references and Awake/OnEnable all see the input.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "game/GameRegistry.h"
#include "platform/assets/Prefab.h"
#include "platform/core/JsonText.h"
#include "platform/core/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ScratchFolder();
    tumblix::RegisterAllGameComponents();
    // Parsed as the asset loader parses it, depth bound included.
    auto j = platform::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!j) return 0;
    std::string error;
    auto tree = platform::Prefab::BuildFromJson(*j, "fuzz", &error);
    if (!tree) {
        if (error.empty()) __builtin_trap();  // a refusal must say why
        return 0;
    }
    platform::Scene scene;
    platform::Scene* previous = platform::Scene::Current();
    platform::Scene::SetCurrent(&scene);
    platform::GameObject* root = scene.Add(std::move(tree));
    scene.Add(platform::Scene::CloneTree(*root));
    scene.Destroy(root);
    scene.FlushDestroyed();
    platform::Scene::SetCurrent(previous);
    return 0;
}
