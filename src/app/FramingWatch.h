#pragma once
// Where the camera keeps the player's ball on the screen while a numbered level is played:
// per level, the share of frames in play with the ball inside the band a player's eye
// expects (kBandTop to kBandBottom of the height, from the top), how high the road ahead
// the camera frames sits (the HUD along the top must leave it visible) and how fast the
// ball rolled. Worked out from the scene's camera, no pixels. Reported in the headless
// summary.
#include <array>
#include <map>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"

namespace platform {
class Camera;
}

namespace tumblix {

class Main;

class FramingWatch {
public:
    static constexpr float kBandTop = 0.5f, kBandBottom = 0.85f;

    struct Level {
        int frames = 0;      // frames in play: the ball alive, short of the goal line
        int inBand = 0;      // of those, frames with the ball inside the band
        double fromTop = 0;  // summed height fraction of the ball, from the top
        double speed = 0;    // summed speed, units a second
        float fastest = 0;
        // Frames by the height of the road ahead, in hundredths of the screen from the top.
        std::array<int, 101> ahead{};
        // The height from the top that the road ahead stays below in 98% of the frames.
        float AheadLow() const;
    };

    // After each frame, with the frame's camera.
    void Frame(Main& main, const platform::Camera& camera);
    const std::map<int, Level>& levels() const { return _levels; }
    nlohmann::json ToJson() const;

    // The point's height on the screen as a fraction from the top; negative behind the eye.
    static float FromTop(const platform::Camera& camera, platform::Vec3 point);

private:
    std::map<int, Level> _levels;  // by level index
};

}  // namespace tumblix
