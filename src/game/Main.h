#pragma once
// The controller of the game scene: loads levels, runs the game loop, the level-complete
// sequence and the endless-mode flow.
#include "platform/core/Component.h"

namespace tumblix {

class Main : public platform::ComponentT<Main> {
public:
    static constexpr const char* kTypeName = "Main";

    // True while the endless mode is active; written only by SetInfinityMode.
    static bool infinityMode;
};

}  // namespace tumblix
