#pragma once
#include "platform/ui/PointerEventData.h"

namespace platform {

// Implemented by components that take this pointer event.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};

}  // namespace platform
