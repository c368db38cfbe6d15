#pragma once
// Keyframed tracks over time, each on the animator's object or a child path:
// position (anchored position, or local x/y without a RectTransform), scale, alpha
// (the object's CanvasGroup, else its Graphic's colour). Keys are linear in between.
//   { "length": 0.5, "loop": false, "tracks": [
//       { "path": "", "position": [[0, 0, -300], [0.5, 0, 0]], "scale": [[0, 0, 0, 1], [0.5, 1, 1,
//       1]],
//         "alpha": [[0, 0], [0.3, 1]] } ] }
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class GameObject;

struct AnimationClip {
    struct Track {
        std::string path;
        std::vector<std::pair<float, Vec2>> position;
        std::vector<std::pair<float, Vec3>> scale;
        std::vector<std::pair<float, float>> alpha;
    };
    float length = 1.0f;
    bool loop = false;
    std::vector<Track> tracks;

    // Poses the tracks at time t (seconds) under root.
    void Sample(GameObject& root, float t) const;
    // Throws std::exception with the reason when the JSON is not a clip.
    static AnimationClip FromJson(const nlohmann::json& j);
};

}  // namespace platform
