/*
 * Turns elapsed time into eased progress for a derived class to draw. Advance adds a step to the
 * clock and passes the sum to Seek, which finds the place within the current play and calls
 * Render; Complete follows once the total is reached. A sequence calls Seek directly with its own
 * local time, leaving _elapsed alone. A killed tween ignores Seek, while a finished one can still
 * be redrawn.
 */
#include "platform/tween/Tween.h"

#include <cmath>
#include <exception>

#include "platform/core/Log.h"

namespace platform {

Tween::Tween(float duration, const GameObject* target)
    : _duration(duration > 0 ? duration : 0), _target(target), _hasTarget(target != nullptr) {}

double Tween::TotalDuration() const {
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return double(delay) + double(_duration) * (loops > 0 ? loops : 1);
}

bool Tween::IsActive() const { return !_finished && !_killed && !TargetGone(); }

void Tween::Seek(double time) {
    if (_killed) return;
    if (TargetGone()) {
        _killed = true;
        return;
    }
    double local = time - delay;
    if (local < 0) {
        // Before its start: an inner tween of a sequence played backwards shows its start.
        if (_started) Render(EaseValue(ease, 0));
        return;
    }
    if (!_started) {
        _started = true;
        OnStart();
    }
    int plays = loops > 0 ? loops : 1;
    double d = _duration;
    double u;
    if (d <= 0 || (loops >= 0 && local >= d * plays)) {
        // An even number of yo-yo plays ends back at the start value.
        u = (loopType == LoopType::Yoyo && plays % 2 == 0) ? 0.0 : 1.0;
    } else {
        // With yo-yo plays of 2 seconds, 2.5 seconds is 1.25 cycles: play 1 at 0.25, turned round
        // to 0.75.
        double cycles = local / d;
        double index = std::floor(cycles);
        u = cycles - index;
        if (loopType == LoopType::Yoyo && std::fmod(index, 2.0) == 1.0) u = 1.0 - u;
    }
    Render(EaseValue(ease, static_cast<float>(u)));
}

void Tween::Advance(double dt) {
    _elapsed += dt;
    Seek(_elapsed);
    if (!_killed && _elapsed >= TotalDuration()) Complete();
}

void Tween::Complete() {
    if (_finished) return;
    _finished = true;
    if (!onComplete) return;
    try {
        onComplete();
    } catch (const std::exception& e) {
        Log::Exception(e, "tween completion");
    } catch (...) {
        Log::Exception("unknown error", "tween completion");
    }
}

void Tween::Kill(bool complete) {
    if (_finished || _killed) return;
    // An endless tween has no end to jump to, so it is killed without completing.
    if (complete && loops >= 0) {
        _elapsed = TotalDuration();
        Seek(_elapsed);
        if (!_killed) Complete();
    }
    _killed = true;
}

}  // namespace platform
