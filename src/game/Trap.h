#pragma once
#include "platform/core/Component.h"

namespace tumblix {

// Marker: a solid object whose touch costs the ball half its number.
class Trap : public platform::ComponentT<Trap> {
public:
    static constexpr const char* kTypeName = "Trap";
};

}  // namespace tumblix
