#pragma once
// Easing curves: a progress in [0, 1] to an eased progress with the same ends.
namespace platform {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad };

inline float EaseValue(Ease ease, float t) {
    switch (ease) {
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::Linear:
        default:
            return t;
    }
}

}  // namespace platform
