#pragma once
// The consent dialog shown where the law asks for it: the player's acceptance goes to the
// ad network and to analytics.
#include "platform/sequence/CoSequence.h"

namespace platform {
class GameObject;
}

namespace vantu {

class SystemAnalytics;

class ConsentDialog {
public:
    // Shows the dialog under `uiParent` until accepted; nothing when its asset is missing.
    // `analytics` must outlive it.
    static platform::CoSequence CoShow(platform::GameObject* uiParent, SystemAnalytics* analytics);
};

}  // namespace vantu
