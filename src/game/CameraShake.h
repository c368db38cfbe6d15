#pragma once
// A short decaying camera shake, measured in shares of the screen's height so it moves what
// the camera frames by the same amount on every lens and distance. The camera rig adds it to
// the camera after its own step and takes it off before the next one, so the rig never sees it.
#include "platform/core/Math.h"

namespace tumblix {

class CameraShake {
public:
    // Seconds from a kick back to rest.
    static constexpr float kDuration = 0.25f;
    // The largest shift on either axis: the ball, framed in the lower part of the screen,
    // must stay well inside the band it is kept in.
    static constexpr float kMaxAmplitude = 0.012f;

    // amplitude: share of the screen height, capped at kMaxAmplitude. A weaker kick during a
    // stronger shake does not cut it short.
    void Kick(float amplitude);
    void Step(float deltaTime);
    void Stop();
    bool active() const { return _time < kDuration && _amplitude > 0; }
    // Right and up, in shares of the screen height; zero at rest.
    platform::Vec2 Offset() const;

private:
    float _amplitude = 0;
    float _time = kDuration;
};

}  // namespace tumblix
