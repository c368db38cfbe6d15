#pragma once
// Plays named states, each a keyframed clip, on its object. Advanced by the frame loop with
// the game's frame time times speed. Prefab field "states": { "Start": <clip>, ... }
// (see AnimationClip).
#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/AnimationClip.h"

namespace platform {

class Animator : public ComponentT<Animator> {
public:
    static constexpr const char* kTypeName = "Animator";

    float speed = 1.0f;

    void AddState(const std::string& name, AnimationClip clip) { _states[name] = std::move(clip); }
    bool HasState(const std::string& name) const { return _states.count(name) != 0; }
    // Starts a state from its beginning (logged, nothing changes, when unknown).
    void Play(const std::string& state, float normalizedTime = 0);
    const std::string& currentState() const { return _current; }
    bool isPlaying() const { return _playing; }
    float time() const { return _time; }
    void Step(float dt);

    int UpdateOrder() const override { return 900; }
    void Update() override;
    void Reflect(FieldVisitor& v) override;

private:
    std::map<std::string, AnimationClip> _states;
    std::string _current;
    float _time = 0;
    bool _playing = false;
};

}  // namespace platform
