#pragma once
// The once-per-install store review request.
#include "platform/sequence/CoSequence.h"

namespace vantu {

class StoreReview {
public:
    static platform::CoSequence CoRequestReview();
};

}  // namespace vantu
