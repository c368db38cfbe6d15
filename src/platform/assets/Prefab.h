#pragma once
// Prefabs: JSON trees of objects under the asset folder, instanced into a scene.
//
//   { "name": "Ball8", "tag": "Untagged", "active": true,
//     "transform": { "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1] },
//     "components": [ { "type": "SphereCollider", "radius": 0.5 },
//                     { "type": "LevelManager", "roadGenerator": "@Road#RoadGenerator" } ],
//     "children": [ { "name": "Number", ... },
//                   { "prefab": "Prefabs/Balls/Ball4", "name": "B1",
//                     "transform": { "position": [1, 0, 4] },
//                     "overrides": { "": { "components": { "Numbes": { "_index": 8 } } },
//                                    "Number": { "active": false } } } ] }
//
// Rotation is [x, y, z] Euler degrees or a quaternion [x, y, z, w]. References start
// with "@": a path relative to the root of the prefab file that holds the component
// ("@" is that root, "@Road/Start" an object, "@Road#RoadGenerator" a component of it).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/GameObject.h"

namespace platform {

class Scene;

class Prefab {
public:
    // Builds the prefab and adds it to the scene (under parent, or as a root). Null and a
    // logged error naming the file and the JSON pointer when the asset is missing or bad.
    static GameObject* Instantiate(const std::string& resourcePath, GameObject* parent = nullptr,
                                   Scene* scene = nullptr);
    // Builds without adding to a scene; error receives the message on failure.
    static std::unique_ptr<GameObject> Build(const std::string& resourcePath,
                                             std::string* error = nullptr);
    // Drops the cached parse and expansion of one prefab (the prefabs it instances stay
    // cached). For big prefabs built once in a while, such as levels: the next Build
    // reads the file again.
    static void Forget(const std::string& resourcePath);
    // Builds from JSON already in memory; sourceName names it in errors.
    static std::unique_ptr<GameObject> BuildFromJson(const nlohmann::json& json,
                                                     const std::string& sourceName,
                                                     std::string* error = nullptr);
};

}  // namespace platform
