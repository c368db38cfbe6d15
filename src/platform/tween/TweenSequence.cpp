/*
 * Runs a timeline of tweens and callbacks as if it were one tween. Place fixes each tween's offset
 * and grows _length, which is copied to the base's _duration so that the inherited Seek can time
 * the whole. Render turns progress back into timeline seconds, seeks each item at its local time
 * and then fires the callbacks reached. Building has to be finished before the first Seek past the
 * delay, as CanChange refuses later additions.
 */
#include "platform/tween/TweenSequence.h"

#include <cmath>
#include <exception>
#include <utility>

#include "platform/core/Log.h"

namespace platform {

TweenSequence::TweenSequence() : Tween(0, nullptr) { ease = Ease::Linear; }

bool TweenSequence::CanChange(const char* what) const {
    if (!started() && !killed() && !finished()) return true;
    Log::Error(std::string("TweenSequence: ") + what + " after the sequence started");
    return false;
}

bool TweenSequence::Place(const std::shared_ptr<Tween>& t, double at) {
    if (!CanChange("Append")) return false;
    if (!t || t.get() == this || t->started() || t->inSequence() || !t->IsActive() ||
        !std::isfinite(t->TotalDuration())) {
        Log::Error(
            "TweenSequence: cannot place a tween that is missing, running, placed "
            "elsewhere, dead or endless");
        return false;
    }
    t->_inSequence = true;
    _items.push_back({t, at});
    _lastAt = at;
    double end = at + t->TotalDuration();
    // A joined tween can be shorter than what is there: 2 seconds joined to 3 at offset 0 leaves
    // the length at 3, where the next Append goes.
    if (end > _length) _length = end;
    _duration = static_cast<float>(_length);
    return true;
}

bool TweenSequence::Append(const std::shared_ptr<Tween>& t) { return Place(t, _length); }

bool TweenSequence::Join(const std::shared_ptr<Tween>& t) { return Place(t, _lastAt); }

bool TweenSequence::AppendInterval(float seconds) {
    if (!CanChange("AppendInterval")) return false;
    if (seconds > 0) _length += seconds;
    _duration = static_cast<float>(_length);
    return true;
}

bool TweenSequence::AppendCallback(std::function<void()> callback) {
    if (!CanChange("AppendCallback")) return false;
    _callbacks.push_back({std::move(callback), _length, false});
    return true;
}

void TweenSequence::Render(double progress) {
    double time = progress * _length;
    bool forward = time >= _lastTime;
    _lastTime = time;
    // A restarted or yo-yo pass fires the callbacks it crosses again.
    if (!forward)
        for (Callback& c : _callbacks)
            if (c.at > time) c.fired = false;
    // Later items win going forwards, earlier ones going back, so a shared property
    // shows the right tween's value.
    size_t n = _items.size();
    for (size_t k = 0; k < n; ++k) {
        Item& item = _items[forward ? k : n - 1 - k];
        Tween& t = *item.tween;
        // An item that is not yet due must not be sought, or it would count as started too early;
        // one already started gets a negative time and shows its start.
        if (t.killed() || (time < item.at && !t.started())) continue;
        double local = time - item.at;
        t.Seek(local);
        // Complete returns early on a finished tween, so looping the sequence does not repeat an
        // item's onComplete.
        if (!t.killed() && local >= t.TotalDuration()) t.Complete();
    }
    for (Callback& c : _callbacks) {
        if (c.fired || time < c.at) continue;
        // Marked before the call, so a callback that throws is not tried again on the next frame.
        c.fired = true;
        try {
            if (c.fn) c.fn();
        } catch (const std::exception& e) {
            Log::Exception(e, "tween sequence callback");
        } catch (...) {
            Log::Exception("unknown error", "tween sequence callback");
        }
    }
}

}  // namespace platform
