#pragma once
#include "platform/ui/PointerEventData.h"

namespace platform {

// Implemented by components that take this pointer event.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};

}  // namespace platform
