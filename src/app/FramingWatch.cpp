/*
 * Samples where the ball and the road ahead appear on screen during numbered levels. Frame adds
 * each frame in play to the running sums of its level, so repeated tries at a level share one
 * entry. FromTop supplies the heights, and ToJson turns the sums into means and shares only when
 * the report is made.
 */
#include "app/FramingWatch.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "game/LevelManager.h"
#include "game/Main.h"
#include "game/PlayerObj.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"

namespace tumblix {

float FramingWatch::FromTop(const platform::Camera& camera, platform::Vec3 point) {
    const platform::Vec3 v = camera.WorldToViewportPoint(point);
    // Points in front can leave the 0 to 1 range too: a viewport y of 1.2, above the screen, gives
    // -0.2.
    if (v.z <= 0) return -1;
    return 1 - v.y;
}

float FramingWatch::Level::AheadLow() const {
    int seen = 0;
    for (size_t i = 0; i < ahead.size(); ++i) {
        seen += ahead[i];
        // Walks down from the top until over 2% of the frames are passed. With 200 frames the
        // limit is 4: 3 in bucket 10 and 2 in bucket 12 give 0.12.
        if (seen > frames * 0.02) return static_cast<float>(i) / 100;
    }
    return 1;
}

void FramingWatch::Frame(Main& main, const platform::Camera& camera) {
    if (Main::infinityMode || !main.levelObject() || !main.levelManager()) return;
    const PlayerObj* player = main.Player();
    if (!player || player->Dead || player->Cleared || player->BeyondGoalLine) return;
    const platform::Vec3 p = player->ViewPosition();
    const float top = FromTop(camera, p);
    Level& l = _levels[main.level()];
    ++l.frames;
    if (top >= kBandTop && top <= kBandBottom) ++l.inBand;
    l.fromTop += std::max(top, 0.0f);
    // The far point the camera frames: the road that far ahead should show below the HUD.
    const platform::Vec3 far =
        p + main.levelManager()->RoadZAxis * main.cameraRig()._lookAheadDistance;
    // The clamp keeps the index within the 101 buckets; a far point behind the eye lands in bucket
    // 0.
    const float aheadTop = std::clamp(FromTop(camera, far), 0.0f, 1.0f);
    ++l.ahead[static_cast<size_t>(std::lround(aheadTop * 100))];
    if (const platform::RigidBody* body = player->GetRigidbody()) {
        const float speed = platform::Length(body->velocity());
        l.speed += speed;
        l.fastest = std::max(l.fastest, speed);
    }
}

nlohmann::json FramingWatch::ToJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [index, l] : _levels) {
        // A double, so that 150 of 200 frames gives 0.75 and not an integer 0.
        const double n = std::max(1, l.frames);
        out.push_back({{"index", index},
                       {"frames", l.frames},
                       {"inBand", l.inBand},
                       {"share", l.inBand / n},
                       {"meanFromTop", l.fromTop / n},
                       {"aheadLow", l.AheadLow()},
                       {"meanSpeed", l.speed / n},
                       {"fastest", l.fastest}});
    }
    return out;
}

}  // namespace tumblix
