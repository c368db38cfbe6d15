#include "game/CameraShake.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

void CameraShake::Kick(float amplitude) {
    amplitude = platform::Clamp(amplitude, 0, kMaxAmplitude);
    platform::Vec2 now = Offset();
    float remaining = std::max(std::fabs(now.x), std::fabs(now.y));
    if (active() && amplitude < remaining) return;
    _amplitude = amplitude;
    _time = 0;
}

void CameraShake::Step(float deltaTime) {
    if (deltaTime > 0) _time = std::min(kDuration, _time + deltaTime);
}

void CameraShake::Stop() {
    _amplitude = 0;
    _time = kDuration;
}

platform::Vec2 CameraShake::Offset() const {
    if (!active()) return {0, 0};
    // Two sines of unrelated frequencies: a rattle with no randomness of its own, so the
    // same hit always looks the same, under a fall-off that reaches zero with zero slope.
    float k = 1 - _time / kDuration;
    float envelope = _amplitude * k * k;
    float w = 2 * platform::kPi * _time;
    return {envelope * 0.8f * std::sin(w * 19 + 1.3f), envelope * std::cos(w * 27)};
}

}  // namespace tumblix
