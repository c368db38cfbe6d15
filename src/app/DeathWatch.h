#pragma once
// How long what ended each endless run was in view before it did: the wall, trap or water
// the ball met, tested against the camera of each of the frames before. A player should
// never lose a run to something they could not see coming. Reported in the headless summary.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
}

namespace tumblix {

class PlayerObj;

class DeathWatch {
public:
    // How far back a cause is looked for; a cause seen this long counts as seen in time.
    static constexpr float kLookBackSeconds = 1.0f;

    struct Death {
        std::string cause;  // the cause's name, "" when the ball recorded none
        std::string tag;
        float seenSeconds = 0;  // in view without a break until the end, at most kLookBackSeconds
        float runSeconds = 0;   // how long the run had lasted
    };

    // After each frame of the endless mode, with the frame's camera and its time step.
    void Frame(PlayerObj* player, const platform::Camera* camera, float dt);
    // A numbered level: nothing to watch, and no view carries over.
    void Reset();
    const std::vector<Death>& deaths() const { return _deaths; }
    nlohmann::json ToJson() const;

    // The point is inside the view and nearer than the fog's end.
    static bool InView(const platform::Mat4& worldToClip, platform::Vec3 point, platform::Vec3 eye,
                       float farthest);

private:
    struct View {
        platform::Mat4 worldToClip;
        platform::Vec3 eye;
        float dt = 0;
    };
    std::deque<View> _views;  // newest last, about kLookBackSeconds of them
    float _span = 0;
    bool _wasDead = false;
    int _playerId = 0;
    float _runSeconds = 0;
    std::vector<Death> _deaths;
};

}  // namespace tumblix
