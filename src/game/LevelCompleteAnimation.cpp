/*
 * Plays the banner's two animator states at the caller's speed; both calls go through PlayState,
 * which logs an error and leaves it at that when no animator is set.
 */
#include "game/LevelCompleteAnimation.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/ui/Animator.h"

namespace tumblix {

void LevelCompleteAnimation::Reflect(platform::FieldVisitor& v) { v("_animator", _animator); }

void LevelCompleteAnimation::PlayStart(float speed) { PlayState("Start", speed); }

void LevelCompleteAnimation::PlayEnd(float speed) { PlayState("End", speed); }

void LevelCompleteAnimation::PlayState(const char* state, float speed) {
    if (!_animator) {
        platform::Log::Error(std::string("LevelCompleteAnimation: no animator to play ") + state);
        return;
    }
    _animator->speed = speed;
    _animator->Play(state);
}

}  // namespace tumblix
