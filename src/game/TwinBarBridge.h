#pragma once
#include "platform/core/Component.h"

namespace tumblix {

// Marker for a bridge of two bars; the level asset places its ends.
class TwinBarBridge : public platform::ComponentT<TwinBarBridge> {
public:
    static constexpr const char* kTypeName = "TwinBarBridge";
    platform::GameObject* left = nullptr;
    platform::GameObject* right = nullptr;

    void Reflect(platform::FieldVisitor& v) override {
        v("left", left);
        v("right", right);
    }
};

}  // namespace tumblix
