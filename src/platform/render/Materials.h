#pragma once
// Material assets, loaded once by resource path and shared. The JSON form
// ("assets/Materials/24/8.json"):
//   { "name": "8", "shader": "Lit", "transparent": false,
//     "colors": { "_Color": [1, 0.5, 0, 1], "_EmissionColor": [0, 0, 0, 1] },
//     "mainTexture": "Textures/Sea" }
// "name" defaults to the file name. A missing or bad asset logs an error and gives the
// magenta error material, so the object stays visible.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/render/Material.h"

namespace platform {

class Materials {
public:
    static std::shared_ptr<Material> Load(const std::string& resourcePath);
    // Every material directly in a folder ("Materials/0"), in name order.
    static std::vector<std::shared_ptr<Material>> LoadFolder(const std::string& folder);
    // Null plus a message in error when the JSON does not describe a material.
    static std::shared_ptr<Material> FromJson(const nlohmann::json& j, const std::string& name,
                                              std::string* error = nullptr);
    static void ClearCache();
    // Reads a loaded material again into the object already shared, so every renderer
    // shows the change; false with the reason, and the object as it was, when the asset is
    // now missing or bad. A material not loaded yet is only checked.
    static bool Reload(const std::string& resourcePath, std::string* error = nullptr);
};

}  // namespace platform
