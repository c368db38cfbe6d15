#pragma once
// The finger hint: a finger picture that glides from start to end, slowing and fading as
// it goes, and starts over each period.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {
class Image;
}

namespace tumblix {

class Instruction : public platform::ComponentT<Instruction> {
public:
    static constexpr const char* kTypeName = "Instruction";

    platform::Vec2 start{0, 0};
    platform::Vec2 end{0, 0};
    float moveDuration = 1.0f;
    platform::GameObject* root = nullptr;
    platform::Image* fingerImage = nullptr;
    float time = 0;

    void Reflect(platform::FieldVisitor& v) override;

    void Show();
    void Hide();
    bool Visible() const;
    void ManualUpdate(float deltaTime);
};

}  // namespace tumblix
