/*
 * Reads keyframe clips from JSON and poses objects from them. FromJson checks shape and key order
 * up front and throws on bad data, so that Sample can search the keys without checks of its own.
 * Sample keeps no state between calls: the same time gives the same pose, whatever was shown
 * before, and a channel without keys leaves its property untouched.
 */
#include "platform/ui/AnimationClip.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform {

namespace {

// Finds the first key at or after t and blends from the one before it. The list must be in time
// order and not empty, as front is read at once. Times outside the keys hold the first or last
// value. With keys 0 at 0 s and 10 at 0.5 s, t = 0.2 gives f = 0.4 and the value 4. Two keys at
// one time make a step: the first shows at that instant, the second just after.
template <class T>
T SampleKeys(const std::vector<std::pair<float, T>>& keys, float t) {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            float f = span > 0 ? (t - keys[i - 1].first) / span : 1;
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * f;
        }
    }
    return keys.back().second;
}

// Same search and same needs as SampleKeys, blending with Lerp: alpha 0 at 0 s and 1 at 0.3 s
// gives 0.5 at 0.15 s.
float SampleFloat(const std::vector<std::pair<float, float>>& keys, float t) {
    if (t <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].first) {
            float span = keys[i].first - keys[i - 1].first;
            float f = span > 0 ? (t - keys[i - 1].first) / span : 1;
            return Lerp(keys[i - 1].second, keys[i].second, f);
        }
    return keys.back().second;
}

std::vector<float> Numbers(const nlohmann::json& key, size_t n, const char* what) {
    if (!key.is_array() || key.size() != n)
        throw std::runtime_error(std::string(what) + " keys need " + std::to_string(n) +
                                 " numbers");
    std::vector<float> out;
    // A string among the numbers makes get throw the library's own type error, which is also a
    // std::exception.
    for (const auto& v : key) out.push_back(v.get<float>());
    return out;
}

template <class Keys>
void CheckOrder(const Keys& keys, const char* what) {
    // Equal neighbouring times pass, since they are how a step is written; only a step back in
    // time is refused.
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].first < keys[i - 1].first)
            throw std::runtime_error(std::string(what) + " keys are not in time order");
}

}  // namespace

void AnimationClip::Sample(GameObject& root, float t) const {
    for (const Track& tr : tracks) {
        GameObject* g = tr.path.empty() ? &root : root.Find(tr.path);
        // A path that finds no object skips its track, and the other tracks still play.
        if (!g) continue;
        if (!tr.position.empty()) {
            Vec2 p = SampleKeys(tr.position, t);
            if (auto* rt = g->GetComponent<RectTransform>())
                rt->anchoredPosition = p;
            else {
                // Position keys are 2D, so the depth is read back and kept.
                Vec3 lp = g->transform().localPosition();
                g->transform().SetLocalPosition({p.x, p.y, lp.z});
            }
        }
        if (!tr.scale.empty()) g->transform().SetLocalScale(SampleKeys(tr.scale, t));
        if (!tr.alpha.empty()) {
            float a = SampleFloat(tr.alpha, t);
            if (auto* cg = g->GetComponent<CanvasGroup>())
                cg->alpha = a;
            else if (auto* gr = g->GetComponent<Graphic>())
                gr->color.w = a;
        }
    }
}

AnimationClip AnimationClip::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw std::runtime_error("a clip is an object");
    AnimationClip c;
    c.length = j.value("length", 1.0f);
    c.loop = j.value("loop", false);
    // Written as a negation so that NaN fails too. The Animator divides by the length when a clip
    // loops, so zero must not get through.
    if (!(c.length > 0)) throw std::runtime_error("a clip's length must be positive");
    for (const auto& tj : j.value("tracks", nlohmann::json::array())) {
        Track t;
        t.path = tj.value("path", "");
        for (const auto& k : tj.value("position", nlohmann::json::array())) {
            // The time comes first: [0.5, 10, 20] is x 10, y 20 at half a second.
            auto n = Numbers(k, 3, "position");
            t.position.push_back({n[0], {n[1], n[2]}});
        }
        for (const auto& k : tj.value("scale", nlohmann::json::array())) {
            auto n = Numbers(k, 4, "scale");
            t.scale.push_back({n[0], {n[1], n[2], n[3]}});
        }
        for (const auto& k : tj.value("alpha", nlohmann::json::array())) {
            auto n = Numbers(k, 2, "alpha");
            t.alpha.push_back({n[0], n[1]});
        }
        CheckOrder(t.position, "position");
        CheckOrder(t.scale, "scale");
        CheckOrder(t.alpha, "alpha");
        c.tracks.push_back(std::move(t));
    }
    return c;
}

}  // namespace platform
