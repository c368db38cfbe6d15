/*
 * Keeps a clock for one named clip at a time and poses the object from it. Play selects the state
 * and shows its pose at once; Update then feeds frame time to Step, which moves the clock, wraps
 * or stops it at the end and samples again.
 */
#include "platform/ui/Animator.h"

#include <cmath>

#include "platform/core/FieldJson.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace platform {

void Animator::Play(const std::string& state, float normalizedTime) {
    auto it = _states.find(state);
    if (it == _states.end()) {
        Log::Error("Animator on " + gameObject()->name + ": no state \"" + state + "\"");
        return;
    }
    _current = state;
    // A normalized time of 0.5 in a clip of 2 seconds starts at 1 second.
    _time = Clamp01(normalizedTime) * it->second.length;
    _playing = true;
    it->second.Sample(*gameObject(), _time);
}

void Animator::Step(float dt) {
    if (!_playing) return;
    const AnimationClip& clip = _states[_current];
    _time += dt * speed;
    if (_time >= clip.length) {
        if (clip.loop)
            _time = std::fmod(_time, clip.length);
        else {
            // The clock is set to the exact end so the final pose is shown before playing stops.
            _time = clip.length;
            _playing = false;
        }
    }
    if (_time < 0) _time = 0;
    clip.Sample(*gameObject(), _time);
}

void Animator::Update() { Step(Time::deltaTime()); }

void Animator::Reflect(FieldVisitor& v) {
    v("speed", speed);
    v.Value("states", &_states, [](const FieldSource& source, void* field) -> const char* {
        const nlohmann::json& j = source.json;
        if (!j.is_object()) return "an object of clips";
        auto& states = *static_cast<decltype(_states)*>(field);
        for (auto it = j.begin(); it != j.end(); ++it) {
            try {
                // The right side is evaluated first, so a clip that throws adds no state, and the
                // others still load.
                states[it.key()] = AnimationClip::FromJson(it.value());
            } catch (const std::exception& e) {
                Log::Error("Animator state \"" + it.key() + "\": " + e.what());
            }
        }
        return nullptr;
    });
}

}  // namespace platform
