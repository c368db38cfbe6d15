#pragma once
// The animated level-complete banner: its animator's "Start" clip brings it in, "End"
// takes it away.
#include "platform/core/Component.h"

namespace platform {
class Animator;
}

namespace tumblix {

class LevelCompleteAnimation : public platform::ComponentT<LevelCompleteAnimation> {
public:
    static constexpr const char* kTypeName = "LevelCompleteAnimation";

    platform::Animator* _animator = nullptr;

    void Reflect(platform::FieldVisitor& v) override;
    void PlayStart(float speed);
    void PlayEnd(float speed);

private:
    void PlayState(const char* state, float speed);
};

}  // namespace tumblix
