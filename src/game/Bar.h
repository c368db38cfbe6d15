#pragma once
#include "platform/core/Component.h"

namespace tumblix {

// Marker: an object whose contact the ball reports every physics step.
class Bar : public platform::ComponentT<Bar> {
public:
    static constexpr const char* kTypeName = "Bar";
};

}  // namespace tumblix
