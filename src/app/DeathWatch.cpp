/*
 * Keeps a short trail of camera views while an endless run is played and, when the ball dies,
 * replays that trail backwards to time how long the cause had been on screen. Frame feeds the
 * trail each frame and adds one record per death, using InView as its test. Reset drops the trail
 * but keeps the records, which ToJson turns into the summary.
 */
#include "app/DeathWatch.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "game/PlayerObj.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"

namespace tumblix {

bool DeathWatch::InView(const platform::Mat4& worldToClip, platform::Vec3 point, platform::Vec3 eye,
                        float farthest) {
    // Compares against w instead of dividing by it: with w = 10, an x of 8 is inside and -12 is
    // outside. Clip depth is not tested; the distance to the eye bounds it.
    const platform::Vec4 c = worldToClip * platform::Vec4{point.x, point.y, point.z, 1};
    if (c.w <= 0) return false;
    if (std::abs(c.x) > c.w || std::abs(c.y) > c.w) return false;
    return platform::Distance(point, eye) <= farthest;
}

void DeathWatch::Reset() {
    _views.clear();
    _span = 0;
    _wasDead = false;
    _playerId = 0;
}

void DeathWatch::Frame(PlayerObj* player, const platform::Camera* camera, float dt) {
    if (!player || !camera) return;
    // Each run has a ball of its own.
    if (player->gameObject()->id() != _playerId) {
        _playerId = player->gameObject()->id();
        _runSeconds = 0;
        _wasDead = false;
    }
    _runSeconds += dt;
    _views.push_back({camera->projectionMatrix() * camera->worldToCameraMatrix(),
                      camera->transform().position(), dt});
    _span += dt;
    // Drops the oldest view only while the rest still span the look-back: with 0.25 s steps a
    // fifth view makes 1.25 s, so one goes and four stay.
    while (_views.size() > 1 && _span - _views.front().dt >= kLookBackSeconds) {
        _span -= _views.front().dt;
        _views.pop_front();
    }
    const bool dead = player->Dead;
    // Dead stays set after the death, so only the change to it adds a record.
    if (dead && !_wasDead) {
        Death d;
        d.runSeconds = _runSeconds;
        const float farthest = platform::RenderSettings::fog ? platform::RenderSettings::fogEndDistance
                                                             : camera->farClipPlane;
        if (platform::GameObject* cause = player->deathCause.Get()) {
            d.cause = cause->name;
            d.tag = cause->tag;
            // For the water, the sea trap under the road piece the ball fell from.
            const platform::Vec3 point = cause->transform().position();
            // The frame of the death itself does not count: it shows the end, not a warning.
            for (auto it = _views.rbegin() + 1; it < _views.rend(); ++it) {
                // The first view without the cause ends the count, so an earlier glimpse adds
                // nothing.
                if (!InView(it->worldToClip, point, it->eye, farthest)) break;
                d.seenSeconds += it->dt;
            }
        }
        _deaths.push_back(d);
    }
    _wasDead = dead;
}

nlohmann::json DeathWatch::ToJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (const Death& d : _deaths)
        out.push_back({{"cause", d.cause},
                       {"tag", d.tag},
                       {"seenSeconds", d.seenSeconds},
                       {"runSeconds", d.runSeconds}});
    return out;
}

}  // namespace tumblix
