#pragma once
// The plain level-complete picture: hidden until shown.
#include "platform/core/Component.h"

namespace platform {
class Image;
}

namespace tumblix {

class LevelComplete : public platform::ComponentT<LevelComplete> {
public:
    static constexpr const char* kTypeName = "LevelComplete";

    platform::Image* image = nullptr;

    void Reflect(platform::FieldVisitor& v) override;
    void Awake() override { Hide(); }
    void Hide();
    void Show();
};

}  // namespace tumblix
